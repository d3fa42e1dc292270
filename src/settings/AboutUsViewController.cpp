/*
 * Builds the about page from top to bottom in one scroller, then asks whether a newer version
 * exists. The answer comes back through versionChecked, which keeps the version in curVersion_ and
 * rewrites the version row; a tap on that row acts only while curVersion_ is set. Handlers that
 * can run later hold the screen weakly, so leaving the page while an answer is pending is harmless
 * to them.
 */
#include "settings/AboutUsViewController.h"

#include "core/GlobalData.h"
#include "core/QVUtils.h"
#include "core/QVVersion.h"
#include "core/VersionUpdate.h"
#include "feed/SharePublishView.h"
#include "foundation/Bundle.h"
#include "foundation/LocalizedStringTable.h"
#include "services/UIApplication.h"
#include "settings/FAQViewController.h"
#include "settings/PrivacyViewController.h"
#include "ui/MGLine.h"
#include "ui/MGScrollView.h"
#include "ui/UIImage.h"
#include "ui/UIImageView.h"

namespace quelto {

namespace {

constexpr UIColor kCopyrightColor = UIColor::fromRGB(143, 143, 148);
constexpr double kTallPageHeight = 467;

}  // namespace

void AboutUsViewController::setupUI() {
    insertSettingNavigationBar(NSLocalizedString("SETTING_ABOUT_US"));
    scrollerView_ = insertPageScroller();
    scrollerView_->setShowsVerticalScrollIndicator(false);
    const double width = view()->frame().size.width;

    auto spacer = getFreeDetailLine();
    spacer->setBottomBorder(kPageColor, kBorderHeight);
    scrollerView_->addBox(spacer);

    auto logoLine = std::make_shared<MGLine>(CGSizeMake(width, 120));
    logoLine->setBackgroundColor(kPageColor);
    auto logo = std::make_shared<UIImageView>(CGRectMake(0, 0, 100, 100));
    logo->setImage(UIImage::imageNamed("logo_quelto_icon"));
    logoLine->setMiddleItems({logo});
    scrollerView_->addBox(logoLine);

    auto nameLine = getNormalMGLine(std::nullopt, {});
    // The standard row comes with a disclosure arrow, which is cleared here because this line has
    // no tap action.
    nameLine->setRightItems({});
    nameLine->setBackgroundColor(kPageColor);
    nameLine->setMiddleFont(UIFont::systemFontOfSize(14));
    nameLine->setMiddleTextColor(UIColor::lightGrayColor());
    nameLine->setMiddleItems({getAppNameAndVersion()});
    scrollerView_->addBox(nameLine);

    // Kept in a member because versionChecked replaces its right side later. Until then it reads
    // as up to date.
    versionRemind_ = getNormalMGLine(NSLocalizedString("SETTING_VERSION_UPDATE"), weakAction(&AboutUsViewController::showNewVersion));
    versionRemind_->setRightFont(UIFont::systemFontOfSize(14));
    versionRemind_->setRightTextColor(UIColor::lightGrayColor());
    versionRemind_->setRightItems({NSLocalizedString("SETTING_VERSION_NEWEST"), getDetailImageView()});
    scrollerView_->addBox(versionRemind_);
    scrollerView_->addBox(getNormalMGLine(NSLocalizedString("SETTING_FAQ_FEEDBACK"), weakAction(&AboutUsViewController::openFAQ)));
    scrollerView_->addBox(getNormalMGLine(NSLocalizedString("SETTING_SHARE_QUELTO"), weakAction(&AboutUsViewController::inviteFriends)));
    scrollerView_->addBox(getNormalMGLine(NSLocalizedString("SETTING_PRIVACY"), weakAction(&AboutUsViewController::openPrivacyUrl)));
    auto starLine = getNormalMGLine(NSLocalizedString("SETTING_STAR_QUELTO"), weakAction(&AboutUsViewController::starQuelto));
    starLine->setBottomMargin(std::max(0.0, scrollerView_->frame().size.height - kTallPageHeight));
    scrollerView_->addBox(starLine);
    setupCopyRitghtLine(NSLocalizedString("SETTING_COPYRIGHT_DECLARE"));
    setupCopyRitghtLine(NSLocalizedString("SETTING_COPYRIGHT_CONTENT"));
    scrollerView_->layout();
    // Comes last because the answer changes versionRemind_ and lays out the scroller again, so
    // both must already exist.
    checkNewVersion();
}

void AboutUsViewController::setupCopyRitghtLine(const std::string& text) {
    auto line = std::make_shared<MGLine>(CGSizeMake(scrollerView_->frame().size.width, 24));
    line->setBackgroundColor(kPageColor);
    line->setMiddleFont(UIFont::systemFontOfSize(14));
    line->setMiddleTextColor(kCopyrightColor);
    line->setMiddleItems({text});
    scrollerView_->addBox(line);
}

std::string AboutUsViewController::getAppNameAndVersion() const {
    return NSLocalizedString("GLOBAL_APP_NAME") + "  " + Bundle::shortVersionString();
}

void AboutUsViewController::checkNewVersion() {
    showWaittingView();
    // The weak hold lets the screen go away during the check; a late answer is then dropped.
    VersionUpdate::checkVersion([weak = weak_from_this()](bool found, std::shared_ptr<QVVersion> version) {
        if (const auto self = std::static_pointer_cast<AboutUsViewController>(weak.lock())) {
            self->versionChecked(found, std::move(version));
        }
    });
}

void AboutUsViewController::versionChecked(bool found, std::shared_ptr<QVVersion> version) {
    hideWaittingView();
    // Assigned on each answer, so a check that finds nothing also clears a version found earlier.
    // The row then keeps its present text and its tap does nothing.
    curVersion_ = found ? std::move(version) : nullptr;
    if (!curVersion_) {
        return;
    }
    auto dot = std::make_shared<UIImageView>(CGRectMake(0, 0, 30, 30));
    dot->setImage(QVUtils::resizeImage(UIImage::imageNamed("new_version_can_update"), CGSizeMake(30, 30)));
    versionRemind_->setRightItems({dot, NSLocalizedString("SETTING_VERSION_CAN_UPDATE"), getDetailImageView()});
    // The row's items changed after setupUI had laid out the page, so the layout has to run again.
    scrollerView_->layout();
}

void AboutUsViewController::showNewVersion() {
    if (!curVersion_) {
        return;
    }
    // Both handlers capture this shared hold, not the member, so they act on the version the
    // dialog showed even if a later check replaces curVersion_ or the screen is gone.
    const std::shared_ptr<QVVersion> version = curVersion_;
    VersionUpdate::showUpdateDialog(
        *version, [version] { GlobalData::sharedInstance().insertVersionToIgnore(*version); },
        [version] {
            // The address is opened before the process exits, since nothing could open it
            // afterwards. With no address the exit still follows.
            if (const std::optional<std::string> url = VersionUpdate::installURL(*version)) {
                UIApplication::sharedApplication().openURL(*url);
            }
            UIApplication::sharedApplication().exitProcess(0);
        });
}

void AboutUsViewController::openFAQ() { pushScreen(std::make_shared<FAQViewController>()); }

void AboutUsViewController::openPrivacyUrl() { pushScreen(std::make_shared<PrivacyViewController>()); }

void AboutUsViewController::inviteFriends() {
    auto sheet = std::make_shared<SharePublishView>(view()->bounds(), true);
    sheet->appShareIn(std::static_pointer_cast<QVViewController>(shared_from_this()));
    // The sheet is captured strongly because the view does not hold it until addSubview. It
    // appears only once its link has been made; on failure nothing is shown.
    sheet->createAppLinkURL([weak = weak_from_this(), sheet](bool success) {
        const auto self = weak.lock();
        if (self && success) {
            self->view()->addSubview(sheet);
        }
    });
}

void AboutUsViewController::starQuelto() { UIApplication::sharedApplication().openURL(kReviewURL); }

}  // namespace quelto
