/*
 * Stacks a group's pictures and its description under the title bar, once, in viewDidLoad. The
 * group must therefore be set before the view loads; with no group the page has its bar and an
 * empty text.
 */
#include "groups/GroupDescriptionViewController.h"

#include "BaseUI-Kit/QVBtn.h"
#include "core/QVUtils.h"
#include "feed/QVImageCard.h"
#include "foundation/LocalizedStringTable.h"
#include "groups/QVGroup.h"
#include "publishing/QVPublishAtom.h"
#include "ui/UIButton.h"
#include "ui/UIImage.h"
#include "ui/UINavigationBar.h"
#include "ui/UITextView.h"

namespace quelto {

void GroupDescriptionViewController::viewDidLoad() {
    QVViewController::viewDidLoad();
    view()->setBackgroundColor(UIColor::whiteColor());
    UINavigationBar* bar = insertTitleBar(NSLocalizedString("GROUP_DESCRIPTION"));
    auto back = QVUtils::insertBackBtn(CGRectMake(10, 24, 40, 40), bar);
    back->addTarget(this, [this](UIControl*) { cancelAction(); }, UIControlEventTouchUpInside);

    const CGSize size = view()->frame().size;
    // The next free y position. If the bar ends at 64 and the card is 200 high, the text starts at
    // 264 and takes the remaining height.
    double top = kTitleBarHeight;
    const auto pictures = group_ ? group_->image_desc.get() : std::vector<std::shared_ptr<QVMediaFile>>{};
    // Without pictures no card is made: imageCard() then returns null and the text begins right
    // under the bar.
    if (!pictures.empty()) {
        // A post that is never sent carries the pictures for the card and the browser.
        auto carrier = std::make_shared<QVPublishAtom>();
        carrier->media_files = pictures;
        imageCard_ = std::make_shared<QVImageCard>(CGRectMake(0, top, size.width, QVImageCard::getCardHeight()));
        view()->addSubview(imageCard_);
        imageCard_->update(carrier);
        top += imageCard_->frame().size.height;
    }
    textView_ = QVUtils::insertTextView(CGRectMake(0, top, size.width, size.height - top),
                                        group_ ? group_->group_description.get().value_or("") : "", view());
    textView_->setEditable(false);
    textView_->setFont(UIFont::systemFontOfSize(15));
    textView_->setShowsHorizontalScrollIndicator(false);
    setupImageBrowerNotification();
}

}  // namespace quelto
