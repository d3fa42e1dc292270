/*
 * Builds the page of one check-in round and fills it with members page by page. Loading makes the
 * navigation bar, then a header that differs between the author and other members, then the table,
 * and finally triggers a refresh. Requests for the first and the later pages both go through
 * sendPage, whose answer renews the counts, redraws the count line and hands the members to the
 * base class. The round in atom_ is shared with the opener and is read throughout, so viewDidLoad
 * makes sure there is one before it builds any view.
 */
#include "activities/ActivityCheckInDetailViewController.h"

#include <algorithm>
#include <limits>

#include "BaseUI-Kit/KDAlertView.h"
#include "BaseUI-Kit/QVBaseView.h"
#include "BaseUI-Kit/QVBtn.h"
#include "BaseUI-Kit/QVColors.h"
#include "BaseUI-Kit/QVImageView.h"
#include "activities/ActivityCheckInMemberCell.h"
#include "activities/ActivityCheckInViewController.h"
#include "activities/ActivityDetailStyle.h"
#include "core/GlobalData.h"
#include "core/RestCall.h"
#include "feed/QVPostNavigation.h"
#include "foundation/LocalizedStringTable.h"
#include "people/QVUser.h"
#include "services/URLQuery.h"
#include "ui/NSTextAttachment.h"
#include "ui/UILabel.h"

namespace quelto {

namespace {

using Style = ActivityDetailStyle;

constexpr double kRoundBoxTop = 10;
constexpr double kRoundBoxHeight = 90;
constexpr double kRoundSideColumn = 76;
constexpr double kRoundDotSide = 10;

// A count from the wire as the page keeps it: within 0 and the largest 32-bit number.
std::int32_t roundCount(std::optional<std::int64_t> count) {
    // A missing count becomes 0, as does a negative one such as -3, and 5000000000 becomes
    // 2147483647. Clamping happens in 64 bits, so the cast that follows no longer changes the
    // value.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(count.value_or(0), 0, std::numeric_limits<std::int32_t>::max()));
}

// A round dot of `colour` standing on the line.
NSAttributedString countDot(const UIColor& colour) {
    auto dot = std::make_shared<NSTextAttachment>();
    // A corner radius of half the side, 5 of 10, turns the filled square into a circle.
    dot->image = QVUtils::roundedRectImageFromImage(QVUtils::createImageFromColor(colour),
                                                    CGSizeMake(kRoundDotSide, kRoundDotSide), kRoundDotSide / 2);
    dot->bounds = CGRectMake(0, 0, kRoundDotSide, kRoundDotSide);
    return NSAttributedString::attributedStringWithAttachment(dot);
}

}  // namespace

ActivityCheckInDetailViewController::ActivityCheckInDetailViewController() = default;

ActivityCheckInDetailViewController::~ActivityCheckInDetailViewController() = default;

// False when the round, its author or the signed-in user is missing, so such a page gets the
// member's header.
bool ActivityCheckInDetailViewController::isAuthor() const {
    const std::shared_ptr<QVUser> user = GlobalData::sharedInstance().user();
    return atom_ && atom_->author && user && atom_->author->id == user->id;
}

void ActivityCheckInDetailViewController::viewDidLoad() {
    QVBaseTableViewController::viewDidLoad();
    // The header and the requests read atom_ without a null test, so a page opened without a round
    // gets an empty one. Its unset status then reads as closed.
    if (!atom_) {
        atom_ = std::make_shared<QVActivityCheckIn>();
    }
    view()->setBackgroundColor(Style::kPageGrey);
    // The bar comes before the header, because setupAuthorHeader ends by hiding the stop button of
    // a closed round, and that button is made in setupNav.
    setupNav();
    setupUI();
    // The refresh comes last, since its answer writes to the count label that setupHeaderView
    // makes.
    pullToRefreshView()->triggerRefresh();
}

void ActivityCheckInDetailViewController::setupNav() {
    QVBaseTableViewController::setupNav(NSLocalizedString("ACTIVITY_CHECK_IN_DETAIL_TITLE"));
    // For other members stopCheckInBtn_ stays null, which is why code shared by both kinds of
    // viewer tests it before use.
    if (!isAuthor()) {
        return;
    }
    const double width = view()->frame().size.width;
    stopCheckInBtn_ = QVUtils::insertTextBtn(CGRectMake(width - 70, 24, 60, 40),
                                             NSLocalizedString("ACTIVITY_CHECK_IN_MAKE_END"), navigationBar());
    stopCheckInBtn_->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    stopCheckInBtn_->setTitleColor(QVColors::kLightGrey, UIControlStateHighlighted);
    stopCheckInBtn_->addTarget(this, &ActivityCheckInDetailViewController::stopCheckinAction,
                               UIControlEventTouchUpInside);
}

void ActivityCheckInDetailViewController::setupUI() {
    // getHeaderView() hands out headerView_, which is null until this call, so the header is built
    // before the base class does its own set-up.
    setupHeaderView();
    QVBaseTableViewController::setupUI();
    tableView->rowHeight = ActivityCheckInMemberCell::kRowHeight;
}

void ActivityCheckInDetailViewController::setupHeaderView() {
    const double width = view()->frame().size.width;
    headerView_ = std::make_shared<QVBaseView>(CGRectMake(0, 0, width, kHeaderHeight));
    headerView_->setBackgroundColor(Style::kPageGrey);
    QVUtils::insertSPLine(CGRectMake(0, kHeaderHeight - Style::kHairline, width, Style::kHairline),
                          QVColors::kLightGrey, headerView_.get());
    // The box leaves 10 above and 10 below it: 10 + 90 + 10 is the 110 of kHeaderHeight.
    auto box = QVUtils::insertView(CGRectMake(0, kRoundBoxTop, width, kRoundBoxHeight), headerView_.get());
    box->setBackgroundColor(UIColor::whiteColor());
    box->layer().borderWidth = Style::kHairline;
    box->layer().borderColor = QVColors::kLightGrey;
    // Both texts begin at 10 and end 66 short of the right edge, which leaves 10 before the
    // author's QR button at width - 56. At a width of 320 the texts end at 254 and the button
    // starts at 264.
    auto title = Style::label(CGRectMake(10, 15, width - kRoundSideColumn, 30), UIFont::systemFontOfSize(17),
                              Style::kTextColor, box.get());
    title->setBackgroundColor(UIColor::whiteColor());
    title->setNumberOfLines(0);
    const std::string reason = atom_->reason.value_or("");
    title->setText(reason.empty() ? NSLocalizedString("ACTIVITY_NEW_CHECK_IN_LABLE_TITLE_DEFAULT") : reason);
    checkNumTitle_ = Style::label(CGRectMake(10, 45, width - kRoundSideColumn, 30), UIFont::systemFontOfSize(14),
                                  Style::kTextColor, box.get());
    checkNumTitle_->setBackgroundColor(UIColor::whiteColor());
    checkNumTitle_->setNumberOfLines(0);
    // Shows two zeros until the first answer arrives. It has to follow the label's creation, as it
    // takes the font and colour from the label.
    updateCheckNumTitle();
    // One of the two headers is built, never both, so the controls of the other stay null.
    isAuthor() ? setupAuthorHeader(*box, width) : setupMemberHeader(*box, width);
}

// The QR button and, under it, the code: shown to the round's author alone.
void ActivityCheckInDetailViewController::setupAuthorHeader(QVBaseView& box, double width) {
    qrBtn_ = QVUtils::insertTextBtn(CGRectMake(width - 56, 7, 46, 46), "", &box);
    qrBtn_->setBackgroundImage(UIImage::imageNamed("qrcode_btn_default"), UIControlStateNormal);
    qrBtn_->setAccessibilityLabel(NSLocalizedString("ACCESSIBILITY_QR_CODE"));
    qrBtn_->setBackgroundImage(UIImage::imageNamed("qrcode_btn_press"), UIControlStateHighlighted);
    qrBtn_->addTarget(this, &ActivityCheckInDetailViewController::qrCodeAction, UIControlEventTouchUpInside);
    checkInCodeTitle_ = Style::label(CGRectMake(width - 56, 53, 46, 30), UIFont::systemFontOfSize(15),
                                     Style::kTextColor, &box);
    checkInCodeTitle_->setBackgroundColor(UIColor::whiteColor());
    checkInCodeTitle_->setTextAlignment(NSTextAlignment::Center);
    checkInCodeTitle_->setText(atom_->code.value_or(""));
    // Called once the controls exist, so a closed round never shows them. The stamp is left to
    // viewDidAppear, which makes the same call with animation.
    updateToCheckInStopState(false);
}

void ActivityCheckInDetailViewController::setupMemberHeader(QVBaseView& box, double width) {
    const std::string title = NSLocalizedString("ACTIVITY_CHECK_IN_BTN");
    const UIFont font = UIFont::systemFontOfSize(15);
    // The very large limits keep the title from wrapping, so the button follows the width of the
    // translated text plus 10. A text 45 wide gives a button 55 wide that starts at width - 65 and
    // ends 10 before the edge.
    const double buttonWidth = QVUtils::computeTextSize(title, font, CGSizeMake(1e6, 1e6)).width + 10;
    checkInBtn_ = QVUtils::insertTextBtn(CGRectMake(width - buttonWidth - 10, 30, buttonWidth, 30), title, &box);
    checkInBtn_->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    checkInBtn_->titleLabel()->setFont(font);
    checkInBtn_->setBackgroundImage(QVUtils::createImageFromColor(Style::kOrange), UIControlStateNormal);
    checkInBtn_->setBackgroundImage(QVUtils::createImageFromColor(Style::kPressedOrange), UIControlStateHighlighted);
    checkInBtn_->layer().cornerRadius = 3;
    // Without clipping, the square background images would cover the rounded corners.
    checkInBtn_->setClipsToBounds(true);
    checkInBtn_->addTarget(this, &ActivityCheckInDetailViewController::checkinAction, UIControlEventTouchUpInside);
    updateMemberCheckInState(false);
}

// "● 已签到: 3    ● 未签到: 9    ", from the counts of the last answer.
void ActivityCheckInDetailViewController::updateCheckNumTitle() {
    TextAttributes style;
    style.font = checkNumTitle_->font();
    style.foregroundColor = checkNumTitle_->textColor();
    // The two counts can drift apart, since updateMemeberCheckInToSucceed raises the signed count
    // without a new total, so the difference stops at 0. With 12 members and 3 signed it is 9.
    const std::int32_t unchecked = std::max(0, totoalCourseNum - totalSignNum_);
    NSAttributedString line = countDot(QVColors::kAppGreen);
    line.appendAttributedString(NSAttributedString(
        " " + NSLocalizedString("ACTIVITY_CHECK_IN_CHECKED") + ": " + std::to_string(totalSignNum_) + "    ", style));
    line.appendAttributedString(countDot(Style::kDarkGrey));
    line.appendAttributedString(NSAttributedString(
        " " + NSLocalizedString("ACTIVITY_CHECK_IN_UNCHECKED") + ": " + std::to_string(unchecked) + "    ", style));
    checkNumTitle_->setAttributedText(line);
}

// The members.

void ActivityCheckInDetailViewController::sendGetCheckInMembersCommand() {
    sendPage(NetWorkCore::urlWithPath("/activity/sign/" + std::to_string(atom_->id.value_or(0)) + "/record/?" +
                                      URLQuery{{"page_size", kPageSize}}.text()),
             true);
}

void ActivityCheckInDetailViewController::sendGetNextPageCheckInMembersCommand() {
    // With no further page there is no request, and so no answer that could end the load-more
    // indicator; it is stopped here instead.
    const std::optional<std::string> next = nextPageURL();
    if (!next) {
        stopLoadMoreRefresh();
        return;
    }
    sendPage(*next, false);
}

// The members and counts change when the answer reaches the main thread, right before the table
// reloads; a failure leaves them as they were.
void ActivityCheckInDetailViewController::sendPage(const std::string& url, bool first) {
    // The completion holds the page weakly: a request under way does not keep a closed page alive,
    // and its answer is dropped once the page is gone.
    RestCall<QVActivityCheckInMemberListResponse>{
        .request = {.url = url},
        .completion =
            [weak = weak_from_this(), first](const RestCall<QVActivityCheckInMemberListResponse>::Result& result) {
                const auto self = std::static_pointer_cast<ActivityCheckInDetailViewController>(weak.lock());
                if (!self) {
                    return;
                }
                if (!result.success || !result.response) {
                    // A failed request ends the indicator that belongs to it, pull-to-refresh for
                    // the first page and load-more for a later one.
                    first ? self->stopPullRefresh() : self->stopLoadMoreRefresh();
                    return;
                }
                const QVActivityCheckInMemberListResponse& answer = *result.response;
                std::vector<std::shared_ptr<QVActivityCheckInMember>> members;
                // Null entries are left out before the list is handed on, so they take up no rows.
                std::copy_if(answer.data.begin(), answer.data.end(), std::back_inserter(members),
                             [](const auto& member) { return member != nullptr; });
                // The counts go first because didReceiveFirstPage is passed totoalCourseNum, which
                // must already be this answer's total. Later pages renew the counts as well.
                self->takeCounts(answer.count, answer.signed_count);
                first ? self->didReceiveFirstPage(members, answer.page, self->totoalCourseNum)
                      : self->didReceiveNextPage(members, answer.page);
            },
    }
        .send();
}

void ActivityCheckInDetailViewController::takeCounts(std::optional<std::int64_t> count,
                                                     std::optional<std::int64_t> signedCount) {
    totoalCourseNum = roundCount(count);
    totalSignNum_ = roundCount(signedCount);
    updateCheckNumTitle();
}

std::shared_ptr<UITableViewCell> ActivityCheckInDetailViewController::tableViewCellForRowAtIndexPath(
    UITableView* table, NSIndexPath indexPath) {
    auto cell = std::dynamic_pointer_cast<ActivityCheckInMemberCell>(
        table->dequeueReusableCellWithIdentifier(ActivityCheckInMemberCell::kReuseIdentifier));
    if (!cell) {
        cell = std::make_shared<ActivityCheckInMemberCell>();
        // The width is given to a cell when it is made, before its member is set; a reused cell
        // keeps the width it has.
        cell->setTableViewWidth(table->frame().size.width);
    }
    cell->setCheckInMemberAtom(atomArray->objectAtIndex(indexPath.row));
    return cell;
}

std::optional<double> ActivityCheckInDetailViewController::tableViewHeightForRowAtIndexPath(
    UITableView* /*tableView*/, NSIndexPath /*indexPath*/) {
    return ActivityCheckInMemberCell::kRowHeight;
}

void ActivityCheckInDetailViewController::tableViewDidSelectRowAtIndexPath(UITableView* table,
                                                                           NSIndexPath indexPath) {
    table->deselectRowAtIndexPath(indexPath, true);
    // A row without a member is deselected but opens nothing.
    if (const std::shared_ptr<QVActivityCheckInMember> member = atomArray->objectAtIndex(indexPath.row)) {
        QVPostNavigation::pushUserHomePage(navigationController(), member->user, true);
    }
}

// Leaving: a page opened right after its round was launched returns to the rounds list.
void ActivityCheckInDetailViewController::cancelAction() {
    // Done ahead of the choice below, so it holds for both ways out.
    removeAllBroadcastObservers();
    UINavigationController* navigation = navigationController();
    // The stack is searched only when the flag is set. Without the flag, or with no rounds list on
    // the stack, the page leaves in the ordinary way; with one found, the screens between it and
    // this page are popped together with this page.
    UIViewController* list = popToCheckInViewController_
                                 ? QVPostNavigation::findNewest(navigation, [](const UIViewController& screen) {
                                       return dynamic_cast<const ActivityCheckInViewController*>(&screen) != nullptr;
                                   })
                                 : nullptr;
    if (!list) {
        QVViewController::cancelAction();
        return;
    }
    navigation->popToViewController(list, true);
}

}  // namespace quelto
