/*
 * Builds the parts that settings-style screens have in common and adds each to the view it is
 * given. The methods are static and keep no state between calls. A row's label is found again by a
 * fixed name, which is what ties `rowLabel` to `insertRow`.
 */
#include "account/SettingsPage.h"

#include "BaseUI-Kit/QVBtn.h"
#include "BaseUI-Kit/QVViewController.h"
#include "core/QVUtils.h"
#include "foundation/LocalizedStringTable.h"
#include "ui/UIImage.h"
#include "ui/UIImageView.h"
#include "ui/UILabel.h"
#include "ui/UINavigationBar.h"
#include "ui/UITapGestureRecognizer.h"
#include "ui/UIView.h"

namespace quelto {

namespace {

constexpr const char* kRowLabelName = "settings-row-label";
constexpr double kBarItemTop = 24;
constexpr double kBarItemHeight = 40;

}  // namespace

UINavigationBar* SettingsPage::setUpPage(QVViewController& screen, const std::string& titleKey) {
    screen.view()->setBackgroundColor(kPageColor);
    UINavigationBar* bar = screen.insertTitleBar(NSLocalizedString(titleKey));
    auto back = QVUtils::insertBackBtn(CGRectMake(0, kBarItemTop, kBarItemHeight, kBarItemHeight), bar);
    // Refers to the screen without owning it, so the screen must outlive the button.
    back->addTarget(&screen, [&screen](UIControl*) { screen.cancelAction(); }, UIControlEventTouchUpInside);
    return bar;
}

std::shared_ptr<QVBtn> SettingsPage::insertBarButton(UINavigationBar& bar, const std::string& titleKey) {
    constexpr double kWidth = 54;
    constexpr double kRightMargin = 6;
    // On a bar 375 wide the button starts at 375 - 54 - 6 = 315.
    auto button = QVUtils::insertTextBtn(
        CGRectMake(bar.frame().size.width - kWidth - kRightMargin, kBarItemTop, kWidth, kBarItemHeight),
        NSLocalizedString(titleKey), &bar);
    button->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    return button;
}

std::shared_ptr<UIView> SettingsPage::insertRow(UIView& parent, CGRect frame, const std::string& text,
                                                std::function<void()> tapped) {
    auto row = std::make_shared<UIView>(frame);
    row->setBackgroundColor(UIColor::whiteColor());
    auto label = QVUtils::insertLabel(CGRectMake(kRowInset, 0, frame.size.width / 2, frame.size.height), text, row.get());
    label->setFont(UIFont::systemFontOfSize(15));
    label->setName(kRowLabelName);
    // Drawn inside the row's bottom edge, at 45.5 in a row 46 high, so a row stacked below doesn't
    // cover it.
    QVUtils::insertSPLine(CGRectMake(0, frame.size.height - 0.5, frame.size.width, 0.5), kLineColor, row.get());
    // An empty function gets no recognizer; calling one would throw std::bad_function_call.
    if (tapped) {
        auto tap = std::make_shared<UITapGestureRecognizer>();
        tap->addTarget(row.get(), [tapped = std::move(tapped)](UIGestureRecognizer*) { tapped(); });
        row->addGestureRecognizer(std::move(tap));
    }
    parent.addSubview(row);
    return row;
}

// Null when the named view isn't a label or isn't found, as with a view `insertRow` didn't make.
UILabel* SettingsPage::rowLabel(UIView& row) { return dynamic_cast<UILabel*>(row.findViewByName(kRowLabelName)); }

std::shared_ptr<UIImageView> SettingsPage::insertDetailArrow(UIView& row) {
    constexpr double kWidth = 33;
    constexpr double kHeight = 43;
    // In a row 46 high the arrow's top is at (46 - 43) / 2 = 1.5.
    auto arrow = std::make_shared<UIImageView>(CGRectMake(row.frame().size.width - kWidth,
                                                          (row.frame().size.height - kHeight) / 2, kWidth, kHeight));
    arrow->setImage(UIImage::imageNamed("btn_next"));
    arrow->setContentMode(UIViewContentMode::Center);
    row.addSubview(arrow);
    return arrow;
}

}  // namespace quelto
