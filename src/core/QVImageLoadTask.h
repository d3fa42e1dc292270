#pragma once
// Turns a local picture file into a 100 by 100 point thumbnail (stretched). The handler runs on
// the loading queue's thread, once, unless the task was cancelled before it started.

#include <filesystem>
#include <functional>
#include <memory>

#include "foundation/Operation.h"

namespace quelto {

class UIImage;

class QVImageLoadTask : public Operation {
public:
    using ResultHandle = std::function<void(bool succeeded, std::shared_ptr<UIImage> image)>;

    explicit QVImageLoadTask(std::filesystem::path localFile);
    ~QVImageLoadTask() override;

    void setResultHandle(ResultHandle handle) { resultHandle_ = std::move(handle); }
    const std::filesystem::path& localFileURL() const { return localFileURL_; }

protected:
    void main() override;

private:
    std::filesystem::path localFileURL_;
    ResultHandle resultHandle_;
};

}  // namespace quelto
