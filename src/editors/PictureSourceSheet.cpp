/*
 * Lets the user pick the album or the camera and reports the choice once access to it is granted.
 * show puts up the sheet, its press block turns the pressed row into a Source, and askAccess runs
 * the matching permission check, which leads either to the caller's callback or to an alert.
 */
#include "editors/PictureSourceSheet.h"

#include <memory>
#include <string>
#include <vector>

#include "core/QVUtils.h"
#include "foundation/LocalizedStringTable.h"
#include "ui/ActionSheet.h"
#include "ui/ActionSheetSection.h"
#include "ui/UIButton.h"

namespace quelto {

namespace {

constexpr UIColor kPictureSourceGrey = UIColor::fromRGB(242, 242, 242);
constexpr UIColor kPictureSourcePressed = UIColor::colorWithRed(0.78, 0.78, 0.80, 1);
constexpr UIColor kPictureSourceTitleGrey = UIColor::fromRGB(50, 50, 50);
// These numbers are positions in the section's list of titles and also index its buttons, so a
// change of order there has to be made here too.
constexpr std::size_t kPictureSourceAlbumRow = 0;
constexpr std::size_t kPictureSourceCameraRow = 1;

std::shared_ptr<ActionSheet> makePictureSourceSheetOfEditors() {
    auto section = std::make_shared<ActionSheetSection>(
        std::nullopt, std::nullopt,
        std::vector<std::string>{NSLocalizedString("GLOBAL_ALBUM"), NSLocalizedString("GLOBAL_CAMERA"),
                                 NSLocalizedString("GLOBAL_CANCEL")});
    // Index 2 is the cancel title, the last in the list above.
    section->setButtonStyle(ActionSheetButtonStyle::Cancel, 2);
    for (const std::size_t row : {kPictureSourceAlbumRow, kPictureSourceCameraRow}) {
        UIButton& button = *section->buttons()[row];
        // The background is set by state as an image, so each colour is turned into one; the title
        // colour is the same in both states.
        button.setBackgroundImage(QVUtils::createImageFromColor(kPictureSourceGrey), UIControlStateNormal);
        button.setBackgroundImage(QVUtils::createImageFromColor(kPictureSourcePressed), UIControlStateHighlighted);
        button.setTitleColor(kPictureSourceTitleGrey, UIControlStateNormal);
        button.setTitleColor(kPictureSourceTitleGrey, UIControlStateHighlighted);
        button.titleLabel()->setFont(UIFont::systemFontOfSize(17));
    }
    auto sheet = std::make_shared<ActionSheet>(std::vector<std::shared_ptr<ActionSheetSection>>{section});
    // It shows no title; the screen reader still says what it is for.
    sheet->setAccessibilityLabel(NSLocalizedString("ACCESSIBILITY_CHOOSE_PICTURE"));
    return sheet;
}

}  // namespace

// Without a view nothing is shown and the callback is not run.
void PictureSourceSheet::show(UIView* view, std::function<void(Source source)> allowed) {
    if (!view) {
        return;
    }
    const std::shared_ptr<ActionSheet> sheet = makePictureSourceSheetOfEditors();
    // The block takes over the callback, since the press comes after show has returned.
    sheet->setButtonPressedBlock([allowed = std::move(allowed)](ActionSheet* shown, NSIndexPath indexPath) {
        shown->dismissAnimated(true);
        // Cancel, or any other row, ends here: the sheet is already being dismissed and the
        // callback is not run.
        if (indexPath.row != kPictureSourceAlbumRow && indexPath.row != kPictureSourceCameraRow) {
            return;
        }
        const Source source = indexPath.row == kPictureSourceAlbumRow ? Source::Album : Source::Camera;
        askAccess(source, [&] { allowed(source); });
    });
    sheet->showInView(view, true);
}

void PictureSourceSheet::askAccess(Source source, const std::function<void()>& allowed) {
    const bool camera = source == Source::Camera;
    // One answer handler serves both checks, so the two sources differ just in the check that runs
    // and the alert's text.
    const auto answer = [&](bool granted) {
        if (granted) {
            allowed();
        } else {
            QVUtils::showAlert(NSLocalizedString(camera ? "Permission_Camera" : "Permission_Photo"), "");
        }
    };
    camera ? QVUtils::haveCameraPermissionWithoutDetermined(answer) : QVUtils::havePhotoPermissionWithoutDetermined(answer);
}

}  // namespace quelto
