/*
 * Shows one application as a table whose rows are picked by a list of row codes. Loading the page
 * lays out an empty table and asks for the replies; the answer fills the reply lines, and
 * updateDetail then trims them, rebuilds the row codes and reloads the table. The table callbacks
 * read only those two lists and the application, so a change shows up once updateDetail has run. A
 * reply that was sent takes the same route without another fetch, while an approval leaves the
 * page. Answers arrive after the calls return, so they reach the page through a weak pointer and
 * do nothing once it is gone.
 */
#include "activities/ReplyActivityApplyViewController.h"

#include "BaseUI-Kit/KDAlertView.h"
#include "BaseUI-Kit/QVAvatarView.h"
#include "BaseUI-Kit/QVBaseView.h"
#include "BaseUI-Kit/QVBtn.h"
#include "BaseUI-Kit/QVColors.h"
#include "BaseUI-Kit/QVImageView.h"
#include "BaseUI-Kit/QVListLook.h"
#include "activities/ActivityApplyCell.h"
#include "activities/ActivityDetailStyle.h"
#include "activities/QVActivityApplyComment.h"
#include "activities/QVActivityRemind.h"
#include "activities/QVActivityRemindManager.h"
#include "core/GlobalData.h"
#include "core/LocalizedFormat.h"
#include "core/NetWorkCore.h"
#include "core/QVUtils.h"
#include "core/RestCall.h"
#include "feed/QVPostNavigation.h"
#include "foundation/LocalizedStringTable.h"
#include "foundation/Log.h"
#include "people/QVUser.h"
#include "publishing/QVPublishAtom.h"
#include "services/URLQuery.h"
#include "ui/UIImage.h"
#include "ui/UILabel.h"
#include "ui/UINavigationBar.h"
#include "ui/UITableView.h"

namespace quelto {

namespace {

using Style = ActivityDetailStyle;

// Height of one slot in the chat row. chatRowHeight and initChatCell both build on it, so the row
// grows in step with its contents; the applicant row uses it too.
constexpr double kChatLineHeight = 52;
constexpr double kChatTop = 30;
// Also read by initBlankCell, which centres the pointer under this avatar, so moving the avatar
// moves the pointer with it.
constexpr CGRect kApplicantAvatarFrame = {{6, 6}, {40, 40}};
// The whole conversation in one page.
constexpr std::int64_t kRepliesPageSize = 10000;

// Gives 0 when nobody is signed in; the ownership checks then compare against 0.
std::int64_t replyViewerID() {
    const std::shared_ptr<QVUser> me = GlobalData::sharedInstance().user();
    return me ? me->id : 0;
}

// Accepts a null user and a user without a nickname, both giving an empty string, so callers can
// pass an author without checking it first.
std::string replyNickname(const std::shared_ptr<QVUser>& user) { return user ? user->nickname.value_or("") : ""; }

// The rule is 0.5 high and ends exactly at y, so passing the bottom edge of a slot keeps it inside
// that slot.
std::shared_ptr<QVBaseView> chatLine(double y, double width, UIView* parent) {
    return QVUtils::insertSPLine(CGRectMake(0, y - 0.5, width, 0.5), QVColors::kLightGrey, parent);
}

}  // namespace

ReplyActivityApplyViewController::ReplyActivityApplyViewController() = default;

// Defined here rather than in the header because stAlertView_ is a unique_ptr to KDAlertView,
// which the header only declares; deleting it needs the full type.
ReplyActivityApplyViewController::~ReplyActivityApplyViewController() = default;

// Needs the page to be held by a shared_ptr already, so it must not be called from the
// constructor. The cast is there because shared_from_this comes from a base class.
std::weak_ptr<ReplyActivityApplyViewController> ReplyActivityApplyViewController::weakSelf() {
    return std::static_pointer_cast<ReplyActivityApplyViewController>(shared_from_this());
}

void ReplyActivityApplyViewController::viewDidLoad() {
    QVViewController::viewDidLoad();
    if (!application_) {
        // An empty application stands in when the opener set none, because the request and the row
        // builders dereference application_ without a check.
        application_ = std::make_shared<QVActivityRemind>();
    }
    // The table must exist before the request goes out, since the answer ends in updateDetail,
    // which reloads it. The lines are cleared first because the answer appends to them.
    setupUI();
    chatLineArray_.clear();
    getApplyCommentDetail();
}

void ReplyActivityApplyViewController::setupUI() {
    view()->setBackgroundColor(Style::kPageGrey);
    UINavigationBar* bar = insertTitleBar(NSLocalizedString("ACTIVITY_ALERT_REMIND_TITLE"));
    auto back = QVUtils::insertBackBtn(CGRectMake(10, 24, 40, 40), bar);
    back->addTarget(this, [this](UIControl*) { cancelAction(); }, UIControlEventTouchUpInside);
    const CGSize size = view()->frame().size;
    chatTableView_ = QVUtils::insertTBView(CGRectMake(0, kTitleBarHeight + 10, size.width, size.height - kTitleBarHeight),
                                           UITableViewStyle::Plain, view());
    chatTableView_->separatorStyle = UITableViewCellSeparatorStyle::None;
    chatTableView_->setShowsVerticalScrollIndicator(false);
    chatTableView_->setBackgroundColor(Style::kPageGrey);
    chatTableView_->setTableFooterView(std::make_shared<UIView>());
    chatTableView_->setDataSource(this);
    chatTableView_->setDelegate(this);
}

// --- The replies ---

void ReplyActivityApplyViewController::getApplyCommentDetail() {
    // The replies are fetched in one request because the page has no paging, and updateDetail
    // keeps just the end of the list.
    const std::string path = "/activity/check/" + std::to_string(application_->id) + "/reply/?" +
                             URLQuery{{"page_size", kRepliesPageSize}}.text();
    std::weak_ptr<ReplyActivityApplyViewController> weak = weakSelf();
    RestCall<QVActivityApplyDetailResponse>{
        .request = {.url = NetWorkCore::urlWithPath(path)},
        .completion =
            [weak](const RestCall<QVActivityApplyDetailResponse>::Result& result) {
                const auto self = weak.lock();
                if (!self) {
                    return;
                }
                // On failure updateDetail is not reached, so profileArray_ stays as it was and a
                // freshly opened page keeps showing no rows.
                if (!result.success || !result.response) {
                    QVListLook::tellUnreadList(result);
                    return;
                }
                for (const auto& reply : result.response->data) {
                    if (reply) {
                        // A reply "Hello" by Ann becomes "Ann:Hello"; without an author or
                        // nickname it becomes ":Hello". Null entries are skipped.
                        self->chatLineArray_.push_back(replyNickname(reply->author) + ":" +
                                                       reply->comment.value_or(""));
                    }
                }
                self->updateDetail();
            },
    }.send();
}

void ReplyActivityApplyViewController::updateDetail() {
    // Drops lines from the front so that the newest appended ones stay: with 5 lines the first 2
    // go and 3 remain. The size check is needed because end() - 3 would point before the beginning
    // of a shorter list.
    if (chatLineArray_.size() > kMaxChatLines) {
        chatLineArray_.erase(chatLineArray_.begin(), chatLineArray_.end() - kMaxChatLines);
    }
    // Assigned afresh rather than appended to, so repeated calls cannot add a second approve row.
    profileArray_ = {kLineRow, kApplicantRow, kLineRow, kGapRow, kChatRow};
    if (viewerOwnsActivity()) {
        profileArray_.push_back(kApproveRow);
    }
    chatTableView_->reloadData();
}

// Looks at the author of the activity, not the owner of the application, which initApplyerCell
// tests. A missing application, activity or author gives false, and then the approve row is left
// out.
bool ReplyActivityApplyViewController::viewerOwnsActivity() const {
    const auto& activity = application_ ? application_->activity : nullptr;
    return activity && activity->author && activity->author->id == replyViewerID();
}

double ReplyActivityApplyViewController::chatRowHeight() const {
    // The extra slot holds the reply button. Three replies give (3 + 1) * 52 + 30 = 238; none give
    // 52 + 30 = 82.
    return static_cast<double>(chatLineArray_.size() + 1) * kChatLineHeight + kChatTop;
}

// --- Rows ---

std::size_t ReplyActivityApplyViewController::tableViewNumberOfRowsInSection(UITableView* /*tableView*/,
                                                                             std::size_t /*section*/) {
    return profileArray_.size();
}

std::optional<double> ReplyActivityApplyViewController::tableViewHeightForRowAtIndexPath(UITableView* /*tableView*/,
                                                                                         NSIndexPath indexPath) {
    // The index is turned into a row code first; an index past the list becomes -1 and falls to
    // the default. tableViewCellForRowAtIndexPath maps the same way, and the two switches must
    // stay in step.
    switch (indexPath.row < profileArray_.size() ? profileArray_[indexPath.row] : -1) {
        case kLineRow: return 0.5;
        case kApplicantRow: return kChatLineHeight;
        case kGapRow: return 10;
        case kChatRow: return chatRowHeight();
        case kApproveRow: return 100;
        default: return kChatLineHeight;
    }
}

std::shared_ptr<UITableViewCell> ReplyActivityApplyViewController::tableViewCellForRowAtIndexPath(
    UITableView* tableView, NSIndexPath indexPath) {
    static constexpr const char* kIdentifier = "default";
    // The rows share one identifier, so a cell may come back from a row of another kind. That is
    // why the subviews, texts, accessory and background are reset below before the row is filled.
    auto cell = tableView->dequeueReusableCellWithIdentifier(kIdentifier);
    if (!cell) {
        cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::Value1, kIdentifier);
        cell->textLabel()->setFont(UIFont::systemFontOfSize(15));
        cell->detailTextLabel()->setFont(UIFont::systemFontOfSize(14));
        cell->selectionStyle = UITableViewCellSelectionStyle::None;
    }
    // A reused row keeps nothing of the row it showed.
    const std::vector<std::shared_ptr<UIView>> shown = cell->contentView()->subviews();
    // Walks a copy of the list, since removing a view changes the cell's own subviews.
    for (const auto& view : shown) {
        view->removeFromSuperview();
    }
    cell->textLabel()->setText("");
    cell->detailTextLabel()->setText("");
    cell->accessoryType = UITableViewCellAccessoryType::None;
    cell->setBackgroundColor(UIColor::clearColor());
    switch (indexPath.row < profileArray_.size() ? profileArray_[indexPath.row] : -1) {
        case kLineRow: initSPLineCell(*cell); break;
        case kApplicantRow: initApplyerCell(*cell); break;
        case kGapRow: initBlankCell(*cell); break;
        case kChatRow: initChatCell(*cell); break;
        case kApproveRow: initApproveCell(*cell); break;
        default: break;
    }
    return cell;
}

void ReplyActivityApplyViewController::initSPLineCell(UITableViewCell& cell) {
    // The row is only 0.5 high, so its background is the line itself.
    cell.setBackgroundColor(QVColors::kLightGrey);
}

void ReplyActivityApplyViewController::initApplyerCell(UITableViewCell& cell) {
    cell.setBackgroundColor(UIColor::whiteColor());
    const double width = chatTableView_->frame().size.width;
    auto avatar = std::make_shared<QVAvatarView>(kApplicantAvatarFrame);
    cell.contentView()->addSubview(avatar);
    auto name = Style::label(CGRectMake(52, 0, width - 52, kChatLineHeight), UIFont::systemFontOfSize(14),
                             Style::kTextColor, cell.contentView());
    name->setBackgroundColor(UIColor::whiteColor());
    cell.accessoryType = UITableViewCellAccessoryType::DisclosureIndicator;
    // Shows the other party. If the viewer owns the application, the avatar comes from its sender
    // and the name from the author of its comment; otherwise both come from the owner. Where that
    // person is missing, the avatar is left unset or the name empty.
    if (application_->owner && application_->owner->id == replyViewerID()) {
        if (application_->sender) {
            avatar->setUser(*application_->sender);
        }
        name->setText(replyNickname(application_->comments ? application_->comments->author : nullptr));
    } else {
        if (application_->owner) {
            avatar->setUser(*application_->owner);
        }
        name->setText(replyNickname(application_->owner));
    }
}

// The pointer under the applicant's avatar, over the grey line that ends the gap.
void ReplyActivityApplyViewController::initBlankCell(UITableViewCell& cell) {
    const double width = chatTableView_->frame().size.width;
    QVUtils::insertSPLine(CGRectMake(0, 9.5, width, 0.5), QVColors::kLightGrey, cell.contentView());
    // The avatar spans x 6 to 46, so its middle is 26 and the pointer runs from 21 to 31. It ends
    // at 2.5 + 7.5 = 10, the bottom of the row, and is added after the line so that it covers it
    // there.
    auto pointer = QVUtils::insertImgView(CGRectMake(CGRectGetMidX(kApplicantAvatarFrame) - 5, 2.5, 10, 7.5),
                                          UIImage::imageNamed("triangle_ios"), cell.contentView());
    pointer->setContentMode(UIViewContentMode::ScaleAspectFit);
}

void ReplyActivityApplyViewController::initChatCell(UITableViewCell& cell) {
    cell.setBackgroundColor(UIColor::whiteColor());
    const double width = chatTableView_->frame().size.width;
    auto container = QVUtils::insertView(CGRectMake(0, 0, width, chatRowHeight()), cell.contentView());
    const std::size_t lines = chatLineArray_.size();
    // Runs one slot past the replies, and that last slot gets the button. With three replies the
    // slots start at 30, 82, 134 and 186, and the last ends at 238, which is chatRowHeight. With
    // no replies the button takes the first slot.
    for (std::size_t slot = 0; slot <= lines; ++slot) {
        const double top = kChatTop + kChatLineHeight * static_cast<double>(slot);
        if (slot < lines) {
            auto line = Style::label(CGRectMake(10, top, width - 10, kChatLineHeight), UIFont::systemFontOfSize(14),
                                     Style::kTextColor, container.get());
            line->setBackgroundColor(UIColor::whiteColor());
            line->setNumberOfLines(2);
            line->setText(chatLineArray_[slot]);
        } else {
            auto reply = QVUtils::insertTextBtn(CGRectMake(width - 80, top + 10, 60, 32),
                                                NSLocalizedString("PUBLIC_ATOM_COMMENT_REPLY"), container.get());
            reply->setUniqueTextColor(Style::kTextColor);
            reply->setUniqueBGImage(QVUtils::createImageFromColor(UIColor::whiteColor()));
            reply->layer().cornerRadius = 5;
            reply->layer().borderWidth = 0.5;
            reply->layer().borderColor = Style::kDarkGrey;
            // Without clipping, the background image would paint over the rounded corners.
            reply->setClipsToBounds(true);
            reply->addTarget(this, &ReplyActivityApplyViewController::replayApplication, UIControlEventTouchUpInside);
        }
        chatLine(top + kChatLineHeight, width, container.get());
    }
    // Added after the slots so that it lies on top: it reaches down to y 50 while the first slot
    // starts at 30.
    auto activityLine = QVUtils::insertLabel(CGRectMake(10, 0, width - 10, 50), "", container.get());
    activityLine->setNumberOfLines(2);
    activityLine->setAttributedText(
        ActivityApplyCell::activityLineText(*application_, "ACTIVITY_ALERT_APPLY_TITLE", UIFont::systemFontOfSize(15)));
    // A label ignores touches by default, so the tap recogniser below would not fire without this.
    activityLine->setUserInteractionEnabled(true);
    QVUtils::addTapGestureTarget(this, [this](UIGestureRecognizer*) { showActivity(); }, activityLine.get());
}

void ReplyActivityApplyViewController::initApproveCell(UITableViewCell& cell) {
    const double width = chatTableView_->frame().size.width;
    // Open means status 0; a missing activity or a missing status counts as open too. Any other
    // status shows the closing text and returns before a button is made.
    const bool open = !application_->activity || application_->activity->status.get().value_or(0) == 0;
    if (!open) {
        auto closed = Style::label(CGRectMake(0, 0, width, 50), UIFont::systemFontOfSize(14), Style::kTextColor,
                                   cell.contentView());
        closed->setTextAlignment(NSTextAlignment::Center);
        closed->setText(NSLocalizedString("APPLY_ACTIVITY_STATE_SIGNUP_END"));
        return;
    }
    // Ends at 58 + 42 = 100, the height given to the approve row; change the two together.
    auto approve = QVUtils::insertTextBtn(CGRectMake(20, 58, width - 40, 42), NSLocalizedString("ACTIVITY_STATUS_PENDING"),
                                          cell.contentView());
    approve->titleLabel()->setFont(UIFont::systemFontOfSize(14));
    approve->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    approve->setTitleColor(QVColors::kLightGrey, UIControlStateHighlighted);
    approve->setBackgroundImage(QVUtils::createImageFromColor(Style::kOrange), UIControlStateNormal);
    approve->setBackgroundImage(QVUtils::createImageFromColor(Style::kPressedOrange), UIControlStateHighlighted);
    approve->layer().cornerRadius = 5;
    approve->setClipsToBounds(true);
    approve->addTarget(this, &ReplyActivityApplyViewController::approveAction, UIControlEventTouchUpInside);
}

void ReplyActivityApplyViewController::tableViewDidSelectRowAtIndexPath(UITableView* /*tableView*/,
                                                                        NSIndexPath indexPath) {
    // Only the applicant row reacts to selection; the reply button, the activity line and the
    // approve button carry their own targets.
    if (indexPath.row < profileArray_.size() && profileArray_[indexPath.row] == kApplicantRow) {
        showAvatarAction();
    }
}

// --- Actions ---

void ReplyActivityApplyViewController::showAvatarAction() {
    // The same test as in initApplyerCell, so the page that opens belongs to the person whose
    // avatar is shown.
    const bool owns = application_->owner && application_->owner->id == replyViewerID();
    QVPostNavigation::pushUserHomePage(navigationController(), owns ? application_->sender : application_->owner);
}

void ReplyActivityApplyViewController::showActivity() {
    QVPostNavigation::pushActivityDetail(navigationController(), application_->activity);
}

std::string ReplyActivityApplyViewController::getReplayTitle() const {
    const auto& author = application_->comments ? application_->comments->author : nullptr;
    // Without a nickname the prefix is dropped as well, so the placeholder is never a bare "reply
    // to" with no name.
    if (!author || !author->nickname) {
        return "";
    }
    return NSLocalizedString("PUBLIC_ATOM_COMMENT_LIST_REPLY") + *author->nickname;
}

void ReplyActivityApplyViewController::replayApplication() {
    std::weak_ptr<ReplyActivityApplyViewController> weak = weakSelf();
    // The page owns the prompt, and opening another replaces the one held before. The send
    // callback holds the page weakly, since a strong pointer would let the page keep itself alive
    // through its own member.
    stAlertView_ = std::make_unique<KDAlertView>(
        "", "", getReplayTitle(), "", kMaxReplyLength, NSLocalizedString("GLOBAL_CANCEL"),
        NSLocalizedString("GLOBAL_SEND"), [] {},
        [weak](const std::string& text) {
            if (const auto self = weak.lock()) {
                self->replyApplyComment(text);
            }
        });
}

void ReplyActivityApplyViewController::replyApplyComment(const std::string& text) {
    std::weak_ptr<ReplyActivityApplyViewController> weak = weakSelf();
    // The text is captured by value because the answer comes later, when the caller's string may
    // be gone. The line is added only on success, so a failed reply leaves the list untouched.
    QVActivityRemindManager::sharedInstance().requestCommentActivityApprove(application_, text, [weak, text](bool success) {
        const auto self = weak.lock();
        if (!self) {
            return;
        }
        if (success) {
            self->reloadChatTableView(text);
        } else {
            QVUtils::showAlert(std::nullopt, NSLocalizedString("ACTIVITY_COMMENT_FAILED"));
        }
    });
}

void ReplyActivityApplyViewController::reloadChatTableView(const std::string& text) {
    const std::shared_ptr<QVUser> me = GlobalData::sharedInstance().user();
    // Adds the viewer's own reply locally instead of fetching the list again. With three lines
    // already shown, updateDetail then drops the oldest, so three remain.
    chatLineArray_.push_back(LocalizedFormat::string("GROUP_JOIN_APPLICATION_REPLY", {replyNickname(me), text}));
    updateDetail();
}

void ReplyActivityApplyViewController::approveAction() {
    showWaittingView();
    std::weak_ptr<ReplyActivityApplyViewController> weak = weakSelf();
    QVActivityRemindManager::sharedInstance().requestApproveActivityApply(application_, [weak](bool success) {
        const auto self = weak.lock();
        if (!self) {
            return;
        }
        // Comes before the branch so that the waiting view goes away on failure too, leaving the
        // page usable for another try.
        self->hideWaittingView();
        if (!success) {
            QVUtils::showAlert(std::nullopt, NSLocalizedString("ACTIVITY_APPROVE_FAILED"));
            return;
        }
        // The delegate is told before the page leaves the stack, and is skipped if it no longer
        // exists. The locked self keeps the page alive until the callback ends, even after it has
        // been removed.
        if (const auto delegate = self->approveResultDelegate_.lock()) {
            delegate->approveSuccess();
        }
        self->leaveNavigationStack();
    });
}

}  // namespace quelto
