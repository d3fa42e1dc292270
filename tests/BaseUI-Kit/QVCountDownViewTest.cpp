/*
 * Checks a countdown view that shows either days, hours and minutes or hours, minutes and seconds,
 * depending on the time left. The fixture sets a deadline relative to the world's clock, and each
 * tick advances that clock and then pumps the main loop, where the flips of the digit cells take
 * effect. Tests read the result from the labels inside the cells, so they must pump before they
 * look. A separate test covers the calendar difference on its own, without a world.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "BaseUI-Kit/QVCountDownView.h"
#include "foundation/NSCalendar.h"
#include "support/TestWorld.h"
#include "ui/UILabel.h"

namespace quelto {
namespace {

using namespace std::chrono_literals;
using testing::WorldTest;

class QVCountDownViewTest : public WorldTest {
protected:
    QVCountDownViewTest() : view(std::make_shared<QVCountDownView>(CGRectMake(0, 0, 200, 40))) {}

    void countDownTo(std::chrono::seconds left) {
        view->setDeadline(world.clock().now() + left);
        view->startCountDown();
        world.loop().pump();  // the flips are posted to the main queue
    }
    // A step of several seconds is one jump of the clock. The digits come from the time left to
    // the deadline, so 31 s in one step must land on the same numbers as single seconds would.
    void tick(std::chrono::seconds by = 1s) {
        world.clock().advance(by);
        world.loop().pump();
    }

    // Reads the first label in the cell's container, or gives an empty text if the cell has not
    // been filled.
    static std::string digits(const std::shared_ptr<QVCountDownAtomView>& cell) {
        const auto& shown = cell->countDownContainView()->subviews();
        return shown.empty() ? "" : static_cast<UILabel*>(shown.front().get())->text();
    }
    // The numbers the shown cells show, left to right.
    std::vector<std::string> shown() const {
        std::vector<std::string> texts;
        // Expects each cell found to hold a label already, so it is called only after the loop has
        // been pumped.
        for (auto* cell : view->containView()->findViewsOfType<QVCountDownAtomView>()) {
            const auto& labels = cell->countDownContainView()->subviews();
            texts.push_back(static_cast<UILabel*>(labels.front().get())->text());
        }
        return texts;
    }
    std::vector<std::string> units() const {
        std::vector<std::string> texts;
        for (auto* label : view->containView()->findViewsOfType<UILabel>()) {
            // Unit words are told from the digit labels by their width of 20. This relies on no
            // digit label being that wide, which holds for the cells of this 200 point view.
            if (label->frame().size.width == 20) {
                texts.push_back(label->text());
            }
        }
        return texts;
    }

    std::shared_ptr<QVCountDownView> view;
};

TEST_F(QVCountDownViewTest, MoreThanADayShowsDaysHoursAndMinutesWithoutSeconds) {
    countDownTo(3 * 24h + 5h + 7min + 30s);
    EXPECT_EQ(view->countDownComponet(), 7);
    EXPECT_EQ(shown(), (std::vector<std::string>{"03", "05", "07"}));
    EXPECT_EQ(units(), (std::vector<std::string>{"GLOBAL_DAY", "GLOBAL_HOUR", "GLOBAL_MINUTE"}));
    // From 7 min 30 s, 31 s later leaves 6 min 59 s, so the minutes change while days and hours
    // stay.
    tick(31s);
    EXPECT_EQ(shown(), (std::vector<std::string>{"03", "05", "06"}));
}

TEST_F(QVCountDownViewTest, ThreeCellsShareTwoHundredPointsWithTheirUnitWords) {
    countDownTo(3 * 24h);
    const auto cells = view->containView()->findViewsOfType<QVCountDownAtomView>();
    ASSERT_EQ(cells.size(), 3u);
    // Three unit words of 20 take 60 of the 200 points and the cells share the rest. Each cell
    // starts a cell and a word after the last: 0, 66.67 and 133.33.
    const double width = (200.0 - 60) / 3;  // 46.67
    for (std::size_t i = 0; i < cells.size(); ++i) {
        EXPECT_DOUBLE_EQ(cells[i]->frame().origin.x, i * (width + 20));
        EXPECT_DOUBLE_EQ(cells[i]->frame().size.width, width);
    }
}

TEST_F(QVCountDownViewTest, TheLastDayCountsHoursMinutesAndSecondsAndGoesOnThroughWholeHours) {
    countDownTo(2h);
    EXPECT_EQ(view->countDownComponet(), 14);
    EXPECT_EQ(shown(), (std::vector<std::string>{"02", "00", "00"}));
    EXPECT_EQ(units(), (std::vector<std::string>{"GLOBAL_HOUR", "GLOBAL_MINUTE", "GLOBAL_SECOND"}));
    // Zero minutes and zero seconds must not be taken for the end: 02:00:00 goes on to 01:59:59
    // and the timer keeps running.
    tick();
    EXPECT_EQ(shown(), (std::vector<std::string>{"01", "59", "59"}));
    EXPECT_NE(view->countDownTimer(), nullptr);
}

TEST_F(QVCountDownViewTest, TheCellsSwitchToSecondsWithinOneTickWhenTheLastDayBegins) {
    countDownTo(24h + 1s);
    EXPECT_EQ(view->countDownComponet(), 7);
    tick();
    EXPECT_EQ(view->countDownComponet(), 7);  // exactly one day left
    EXPECT_EQ(shown(), (std::vector<std::string>{"01", "00", "00"}));
    // The change of cells comes only below a full day, and the same tick must already show the
    // right numbers in the new cells: 23:59:59.
    tick();
    EXPECT_EQ(view->countDownComponet(), 14);
    EXPECT_EQ(shown(), (std::vector<std::string>{"23", "59", "59"}));
}

TEST_F(QVCountDownViewTest, TheCountStopsAtZeroAndAPastDeadlineShowsZerosAtOnce) {
    countDownTo(2s);
    tick();
    EXPECT_EQ(shown(), (std::vector<std::string>{"00", "00", "01"}));
    tick();
    EXPECT_EQ(shown(), (std::vector<std::string>{"00", "00", "00"}));
    // Reaching zero also drops the timer, so an ended count causes no further work.
    EXPECT_EQ(view->countDownTimer(), nullptr);

    // The same view is started again with a deadline already gone; the negative time left is shown
    // as zeros and no timer stays behind.
    countDownTo(-5min);
    EXPECT_EQ(shown(), (std::vector<std::string>{"00", "00", "00"}));
    EXPECT_EQ(view->countDownTimer(), nullptr);
}

TEST_F(QVCountDownViewTest, DaysAreCappedAtNinetyNine) {
    // 150 days do not fit the two digits of a cell, so the highest value they can show stands in.
    countDownTo(150 * 24h);
    EXPECT_EQ(digits(view->dayCountDownAtomView()), "99");
}

TEST_F(QVCountDownViewTest, OnlyACellWhoseValueChangedFlips) {
    countDownTo(3 * 24h + 5h + 7min + 30s);
    QVCountDownAtomView* hour = view->hourCountDownAtomView().get();
    QVCountDownAtomView* minute = view->minuteCountDownAtomView().get();
    // A flip puts a new label into the cell, so comparing label addresses before and after tells
    // which cells flipped. The old minute label is only compared and never read after the tick,
    // because the flip may have destroyed it.
    UIView* hourLabel = hour->countDownContainView()->subviews().front().get();
    UIView* minuteLabel = minute->countDownContainView()->subviews().front().get();
    tick(31s);
    EXPECT_EQ(hour->countDownContainView()->subviews().front().get(), hourLabel);
    UIView* flipped = minute->countDownContainView()->subviews().front().get();
    EXPECT_NE(flipped, minuteLabel);
    auto transition = std::dynamic_pointer_cast<CATransition>(flipped->layer().animationForKey("transition"));
    ASSERT_TRUE(transition);
    EXPECT_EQ(transition->type, "flip");
    EXPECT_EQ(transition->duration, 0.3);
}

TEST_F(QVCountDownViewTest, AViewThatWentStopsCounting) {
    countDownTo(2h);
    // Holding the cell on its own lets the test read it after the view is destroyed. With 2 h left
    // it shows 00, and a count still running would make it 50 after the ten seconds below.
    const std::shared_ptr<QVCountDownAtomView> second = view->secondCountDownAtomView();
    const std::string shownSecond = digits(second);
    std::weak_ptr<QVCountDownView> weak = view;
    view.reset();
    world.loop().pump();
    // The view can go only if its running timer does not own it.
    EXPECT_TRUE(weak.expired());
    tick(10s);  // a timer that outlived the view would flip the seconds cell here
    EXPECT_EQ(digits(second), shownSecond);
}

TEST(NSCalendarTest, TheDifferenceIsWholeDaysAndTheTimeLeftOver) {
    const Date from = std::chrono::sys_days{std::chrono::year{2015} / 3 / 20} + 8h;
    const NSDateComponents ahead = NSCalendar::componentsFromDateToDate(from, from + 3 * 24h + 5h + 6min + 7s);
    EXPECT_EQ((std::vector<int>{ahead.day, ahead.hour, ahead.minute, ahead.second}), (std::vector<int>{3, 5, 6, 7}));
    // For an earlier end date each part carries the sign itself: 2 h and 1 s back is -2 hours and
    // -1 second, not a negative day with positive hours added.
    const NSDateComponents behind = NSCalendar::componentsFromDateToDate(from, from - 2h - 1s);
    EXPECT_EQ((std::vector<int>{behind.day, behind.hour, behind.minute, behind.second}),
              (std::vector<int>{0, -2, 0, -1}));
}

}  // namespace
}  // namespace quelto
