#include "BaseUI-Kit/QVSaveBar.h"

#include "BaseUI-Kit/QVBtn.h"
#include "BaseUI-Kit/QVViewController.h"
#include "core/QVUtils.h"
#include "ui/UIButton.h"
#include "ui/UIImage.h"
#include "ui/UILabel.h"
#include "ui/UINavigationBar.h"

namespace quelto {

namespace {

constexpr double kPickerBarButtonTop = 24;
constexpr double kPickerBarButtonHeight = 40;

}  // namespace

std::shared_ptr<UIButton> QVSaveBar::insert(QVViewController& screen, const std::string& title,
                                              const std::string& saveTitle, Actions actions) {
    UINavigationBar* bar = screen.insertTitleBar(title);
    if (auto* titleLabel = bar->findViewOfType<UILabel>()) {
        titleLabel->setUserInteractionEnabled(true);
        QVUtils::addTapGestureTarget(
            &screen,
            [tap = std::move(actions.titleTap)](UIGestureRecognizer*) {
                if (tap) {
                    tap();
                }
            },
            titleLabel);
    }
    auto back = QVUtils::insertBgImgBtn(CGRectMake(10, kPickerBarButtonTop, 40, kPickerBarButtonHeight),
                                        UIImage::imageNamed("nav_icon_back_default"), bar);
    back->addTarget(&screen, [action = std::move(actions.back)](UIControl*) { action(); }, UIControlEventTouchUpInside);

    const UIFont font = UIFont::boldSystemFontOfSize(15);
    const double width =
        QVUtils::computeTextSize(saveTitle, UIFont::systemFontOfSize(15), CGSizeMake(1000, 40)).width + 10;
    auto save = std::make_shared<UIButton>(
        CGRectMake(bar->frame().size.width - 10 - width, kPickerBarButtonTop, width, kPickerBarButtonHeight));
    save->setTitle(saveTitle, UIControlStateNormal);
    save->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    save->titleLabel()->setFont(font);
    save->addTarget(&screen, [action = std::move(actions.save)](UIControl*) { action(); }, UIControlEventTouchUpInside);
    bar->addSubview(save);
    return save;
}

}  // namespace quelto
