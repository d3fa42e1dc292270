/*
 * Runs picture files through the shared thumbnail loader and checks what its tasks report, in
 * which order, and what happens when the queue is emptied early. A task hands its outcome to a
 * handler that writes into a local Result or vector; the test inserts tasks, waits for the queue
 * to finish and only then reads those locals. The loader is one shared instance, so every test
 * that queues work also drains it before returning, which keeps handlers from touching locals that
 * are gone. The last test reads just the concurrency limits.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <latch>
#include <mutex>
#include <vector>

#include "core/QVImageLoadTask.h"
#include "core/QVImageLoadTaskManager.h"
#include "core/QVTaskManager.h"
#include "support/TestWorld.h"
#include "ui/ImageCodec.h"
#include "ui/UIImage.h"

namespace quelto {
namespace {

class SharedOperationQueuesTest : public testing::WorldTest {
protected:
    std::filesystem::path writePicture(const std::string& name, int width, int height) {
        const auto path = world.homeRoot() / name;
        const auto data = ImageCodec::encodePNG(Bitmap(width, height));
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before a task can open the path.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data.data()),
                                                    static_cast<std::streamsize>(data.size()));
        return path;
    }

    struct Result {
        int calls = 0;
        bool succeeded = false;
        std::shared_ptr<UIImage> image;
    };

    std::shared_ptr<QVImageLoadTask> taskReportingTo(const std::filesystem::path& file,
                                                     Result& result) {
        auto task = std::make_shared<QVImageLoadTask>(file);
        // The handler holds a reference, so the Result must outlive the task. Counting calls lets
        // a test tell no report, one report and a repeated report apart.
        task->setResultHandle([&result](bool succeeded, std::shared_ptr<UIImage> image) {
            ++result.calls;
            result.succeeded = succeeded;
            result.image = std::move(image);
        });
        return task;
    }
};

TEST_F(SharedOperationQueuesTest, ThumbnailIsAStretched100PointSquareAtTheScreenScale) {
    Result result;
    QVImageLoadTaskManager::sharedInstance().insertTask(
        taskReportingTo(writePicture("wide.png", 640, 200), result));
    QVImageLoadTaskManager::sharedInstance().opQueue().waitUntilAllOperationsAreFinished();

    EXPECT_EQ(result.calls, 1);
    ASSERT_TRUE(result.succeeded && result.image);
    // The source is 640 by 200, so a square result shows that its proportions are not carried
    // over.
    EXPECT_EQ(result.image->size(), (CGSize{100, 100}));
    EXPECT_EQ(result.image->bitmap().width(), 200);  // the default screen scale is 2
    EXPECT_TRUE(world.logContains("$ TASK OVER"));
}

TEST_F(SharedOperationQueuesTest, MissingOrNonPictureFileReportsFailureOnce) {
    const auto notPicture = world.homeRoot() / "notes.txt";
    std::ofstream(notPicture) << "hello";
    Result missing;
    Result text;
    auto& loader = QVImageLoadTaskManager::sharedInstance();
    loader.insertTask(taskReportingTo(world.homeRoot() / "absent.jpg", missing));
    loader.insertTask(taskReportingTo(notPicture, text));
    loader.opQueue().waitUntilAllOperationsAreFinished();

    EXPECT_EQ(missing.calls, 1);
    EXPECT_FALSE(missing.succeeded);
    EXPECT_EQ(missing.image, nullptr);
    EXPECT_EQ(text.calls, 1);
    EXPECT_FALSE(text.succeeded);
}

TEST_F(SharedOperationQueuesTest, ThumbnailsCompleteOneAfterAnotherInTheOrderQueued) {
    const auto picture = writePicture("p.png", 8, 8);
    std::mutex mutex;
    std::vector<int> order;
    std::atomic<int> running{0};
    std::atomic<bool> overlapped{false};
    for (int i = 0; i < 10; ++i) {
        auto task = std::make_shared<QVImageLoadTask>(picture);
        task->setResultHandle([&, i](bool, std::shared_ptr<UIImage>) {
            // fetch_add returns the value from before the addition: 0 when no other handler is
            // inside, 1 or more when two overlap.
            if (running.fetch_add(1) != 0) {
                overlapped = true;
            }
            {
                std::lock_guard lock(mutex);
                order.push_back(i);
            }
            running.fetch_sub(1);
        });
        QVImageLoadTaskManager::sharedInstance().insertTask(task);
    }
    QVImageLoadTaskManager::sharedInstance().opQueue().waitUntilAllOperationsAreFinished();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_FALSE(overlapped);
}

TEST_F(SharedOperationQueuesTest, CleanBeforeAThumbnailStartsMeansItsHandlerNeverRuns) {
    auto& loader = QVImageLoadTaskManager::sharedInstance();
    std::latch blocking(1);
    // The loader runs one operation at a time, so this block holds the only slot and the thumbnail
    // queued next cannot have started when clean is called.
    loader.insertTask(std::make_shared<BlockOperation>([&](const Operation&) { blocking.wait(); }));
    Result result;
    loader.insertTask(taskReportingTo(writePicture("p.png", 8, 8), result));

    loader.clean();
    // Releasing the latch has to come after clean, or the thumbnail could start first, and before
    // the wait, which would otherwise never return.
    blocking.count_down();
    loader.opQueue().waitUntilAllOperationsAreFinished();
    EXPECT_EQ(result.calls, 0);
    EXPECT_TRUE(world.logContains("QVSharedOperationQueue::clean:"));
}

TEST_F(SharedOperationQueuesTest, TaskManagerRunsFiveAtOnceAndLoaderOne) {
    EXPECT_EQ(QVTaskManager::sharedInstance().opQueue().maxConcurrentOperationCount(), 5u);
    EXPECT_EQ(QVImageLoadTaskManager::sharedInstance().opQueue().maxConcurrentOperationCount(), 1u);
}

}  // namespace
}  // namespace quelto
