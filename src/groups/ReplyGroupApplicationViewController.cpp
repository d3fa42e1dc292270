/*
 * Shows one join application as a table and lets the viewer reply to it or approve it. viewDidLoad
 * builds the table and requests the thread, and the table has no rows until the answer reaches
 * updateDetail. From then on rows_ decides the row count, the heights and which builder fills a
 * cell, while threadLines_ sets the size and content of the thread row, so a change to either
 * needs a reloadData. Replies and approvals go through QVContactsManager and come back through
 * weak references. The application must be set before the view loads, since the request needs its
 * id.
 */
#include "groups/ReplyGroupApplicationViewController.h"

#include "BaseUI-Kit/KDAlertView.h"
#include "BaseUI-Kit/QVAvatarView.h"
#include "BaseUI-Kit/QVBtn.h"
#include "core/GlobalData.h"
#include "core/LocalizedFormat.h"
#include "core/NetWorkCore.h"
#include "core/QVUtils.h"
#include "core/RestCall.h"
#include "feed/QVPostNavigation.h"
#include "foundation/LocalizedStringTable.h"
#include "groups/ArrpoveResultDelegate.h"
#include "groups/GroupApplyStatusCell.h"
#include "groups/QVGroup.h"
#include "groups/QVGroupApplyComment.h"
#include "groups/QVGroupApplyCommnet.h"
#include "groups/RuvuGroupDetailCell.h"
#include "groups/RuvuGroupDetailViewController.h"
#include "people/QVContactsManager.h"
#include "people/QVUser.h"
#include "ui/UIButton.h"
#include "ui/UIImage.h"
#include "ui/UILabel.h"
#include "ui/UINavigationBar.h"
#include "ui/UITableView.h"

namespace quelto {

namespace {

constexpr UIColor kThreadPageGrey = UIColor::fromRGB(242, 242, 242);
constexpr UIColor kThreadText = UIColor::fromRGB(50, 50, 50);
constexpr UIColor kThreadApproveOrange = UIColor::fromRGB(241, 122, 93);
constexpr UIColor kThreadApprovePressed = UIColor::fromRGB(239, 102, 72);
constexpr double kThreadTableGap = 10;
constexpr double kThreadApproveRowHeight = 100;
constexpr double kThreadSeparatorHeight = 0.5;
constexpr double kThreadPointerHeight = 10;
constexpr double kThreadEdge = 6;
constexpr double kThreadLineInset = 10;

std::string nicknameOfThread(const std::shared_ptr<QVUser>& user) { return user ? user->nickname.value_or("") : ""; }

// What a message says: its text, or for an empty one the default "I am <nickname>".
std::string saidByThread(const QVGroupApplyCommnet& comment) {
    const std::string text = comment.text.value_or("");
    return !text.empty() ? text : NSLocalizedString("GROUP_JOIN_DEFAULT_TITLE") + nicknameOfThread(comment.author);
}

}  // namespace

// Defined here, not in the header, because the unique_ptr to KDAlertView needs the complete type
// to delete it, and the header only forward-declares it.
ReplyGroupApplicationViewController::ReplyGroupApplicationViewController() = default;
ReplyGroupApplicationViewController::~ReplyGroupApplicationViewController() = default;

// shared_from_this requires a shared_ptr that already owns the screen, so this must not be called
// from the constructor or destructor.
std::weak_ptr<ReplyGroupApplicationViewController> ReplyGroupApplicationViewController::weakSelf() {
    return std::static_pointer_cast<ReplyGroupApplicationViewController>(shared_from_this());
}

// False also when no application is set, so callers check application_ separately before treating
// it as someone else's.
bool ReplyGroupApplicationViewController::isMine() const {
    return application_ && GroupApplyStatusCell::isMine(*application_);
}

void ReplyGroupApplicationViewController::viewDidLoad() {
    QVViewController::viewDidLoad();
    view()->setBackgroundColor(kThreadPageGrey);
    UINavigationBar* bar = insertTitleBar(NSLocalizedString("GROUP_JOIN_APPROVE"));
    auto back = QVUtils::insertBackBtn(CGRectMake(10, 24, 40, 40), bar);
    back->addTarget(this, [this](UIControl*) { cancelAction(); }, UIControlEventTouchUpInside);

    const CGSize size = view()->frame().size;
    // The table starts one gap below the title bar, and its height is cut by the same amount so
    // that it ends at the bottom of the view.
    const double top = kTitleBarHeight + kThreadTableGap;
    tableView_ = QVUtils::insertTBView(CGRectMake(0, top, size.width, size.height - top), UITableViewStyle::Plain, view());
    tableView_->separatorStyle = UITableViewCellSeparatorStyle::None;
    tableView_->setShowsVerticalScrollIndicator(false);
    tableView_->setBackgroundColor(kThreadPageGrey);
    tableView_->setTableFooterView(std::make_shared<UIView>());
    tableView_->setDataSource(this);
    tableView_->setDelegate(this);
    // Comes last because the answer reloads tableView_, which has to exist by then.
    getApplyCommentDetail();
}

// --- The thread ---

std::vector<std::string> ReplyGroupApplicationViewController::threadLinesOf(const QVGroupApplyComment& detail) {
    std::vector<std::string> lines;
    for (const auto& comment : detail.comments) {
        if (comment) {
            // Author "Ann" with text "hi" gives "Ann:hi"; a missing author gives ":hi". Null
            // entries are skipped, so there may be fewer lines than comments.
            lines.push_back(nicknameOfThread(comment->author) + ":" + saidByThread(*comment));
        }
    }
    return lines;
}

void ReplyGroupApplicationViewController::getApplyCommentDetail() {
    // Connectivity is checked here, which is why the request below is sent with
    // NetworkCheck::None.
    if (!application_ || !QVUtils::checkNetWorkEnable(true)) {
        return;
    }
    RestCall<QVApplyCommentResponse>{
        .request = {.url = NetWorkCore::urlWithPath("/group/request/" + std::to_string(application_->id) + "/"),
                    .networkCheck = NetworkCheck::None},
        .completion =
            [weak = weakSelf()](const RestCall<QVApplyCommentResponse>::Result& result) {
                const auto self = weak.lock();
                // The screen may have been closed meanwhile, and a failed or empty answer leaves
                // the present lines and rows untouched.
                if (!self || !result.success || !result.response || !result.response->data) {
                    return;
                }
                // Replaces the lines instead of appending, so running the request again does not
                // double them.
                self->threadLines_ = threadLinesOf(*result.response->data);
                self->updateDetail();
            },
    }
        .send();
}

void ReplyGroupApplicationViewController::keepLatestLines() {
    // Drops the oldest lines from the front: with five lines the first two go and three stay. The
    // size test also keeps end() - 3 from pointing before begin().
    if (threadLines_.size() > kShownLines) {
        threadLines_.erase(threadLines_.begin(), threadLines_.end() - static_cast<std::ptrdiff_t>(kShownLines));
    }
}

// Lines and rows must both be final before the reload, because the table then asks for row counts
// and heights computed from them.
void ReplyGroupApplicationViewController::updateDetail() {
    keepLatestLines();
    initTableViewData();
    tableView_->reloadData();
}

void ReplyGroupApplicationViewController::initTableViewData() {
    // Rows from top to bottom; a kind may repeat, as the separator does. The whole thread is one
    // row, however many lines it has.
    rows_ = {kSeparatorRow, kApplicantRow, kSeparatorRow, kPointerRow, kThreadRow};
    // A missing status counts as 0, pending. The approve row is left out for the viewer's own
    // application and for any other status.
    if (!isMine() && application_ && application_->status.value_or(0) == 0) {
        rows_.push_back(kApproveRow);
    }
}

// --- Replying ---

std::string ReplyGroupApplicationViewController::getReplayTitle() const {
    const std::string nickname = application_ ? nicknameOfThread(application_->user) : "";
    // Without a nickname the title is empty, so the reply prefix does not stand alone.
    return nickname.empty() ? "" : NSLocalizedString("PUBLIC_ATOM_COMMENT_LIST_REPLY") + nickname;
}

void ReplyGroupApplicationViewController::replayApplication() {
    // Assigning a new dialog destroys the previous one. The text of a failed reply is passed in to
    // be offered again. The screen owns the dialog, so a strong capture in its callback would have
    // the screen keep itself alive.
    stAlertView_ = std::make_unique<KDAlertView>(
        "", "", getReplayTitle(), unsentReply_, static_cast<std::int64_t>(kReplyMaxLength),
        NSLocalizedString("GLOBAL_CANCEL"), NSLocalizedString("GLOBAL_SEND"), [] {},
        [weak = weakSelf()](const std::string& text) {
            if (const auto self = weak.lock()) {
                self->replyApplyComment(text);
            }
        });
}

void ReplyGroupApplicationViewController::replyApplyComment(const std::string& text) {
    if (!application_) {
        return;
    }
    // The text is captured by copy because the result may come after the caller's string is gone.
    QVContactsManager::sharedInstance().requestCommentApply(*application_, text, [weak = weakSelf(), text](bool success) {
        const auto self = weak.lock();
        if (!self) {
            return;
        }
        // The line is added only once the reply is accepted, so the thread never shows a failed
        // one. Clearing the kept text lets the next dialog start empty.
        if (success) {
            self->unsentReply_.clear();
            self->reloadChatTableView(text);
            return;
        }
        // Not lost: the next reply starts from it.
        self->unsentReply_ = text;
        QVUtils::showAlert(std::nullopt, NSLocalizedString("GROUP_REPLY_FAILED"));
    });
}

void ReplyGroupApplicationViewController::reloadChatTableView(const std::string& text) {
    const auto me = GlobalData::sharedInstance().user();
    // The line is built from a localized format, not by threadLinesOf, and an absent signed-in
    // user gives an empty name. With "a", "b", "c" on screen, adding "d" leaves "b", "c", "d".
    threadLines_.push_back(
        LocalizedFormat::string("GROUP_JOIN_APPLICATION_REPLY", {me ? me->nickname.value_or("") : "", text}));
    keepLatestLines();
    // rows_ needs no rebuild, as the thread stays one row; the reload picks up its new height and
    // text.
    tableView_->reloadData();
}

// --- Approving and the applicant ---

void ReplyGroupApplicationViewController::approveAction() {
    // Both are needed for the request, and the user is dereferenced for it.
    if (!application_ || !application_->group || !application_->user) {
        return;
    }
    QVContactsManager::sharedInstance().requestApproveGroupApply(
        application_->group, *application_->user, [weak = weakSelf()](bool success) {
            const auto self = weak.lock();
            if (!self) {
                return;
            }
            // A failure leaves the screen open, with the approve button still there for another
            // try.
            if (!success) {
                QVUtils::showAlert(std::nullopt, NSLocalizedString("GROUP_APPROVE_FAILED"));
                return;
            }
            // The list is told before the screen closes, and skipped if it no longer exists.
            if (const auto delegate = self->approveResultDelegate_.lock()) {
                delegate->approveSuccess();
            }
            self->cancelAction();
        });
}

void ReplyGroupApplicationViewController::showAvatarAction() {
    if (!application_) {
        return;
    }
    // Follows the same choice as initApplyerCell: the row opens what it shows, the group for the
    // viewer's own application and the applicant's home page otherwise.
    if (isMine()) {
        if (application_->group) {
            RuvuGroupDetailViewController::openSeenGroup(navigationController(), *application_->group);
        }
    } else if (application_->user) {
        QVPostNavigation::pushUserHomePage(navigationController(), application_->user);
    }
}

// --- The table ---

std::size_t ReplyGroupApplicationViewController::tableViewNumberOfRowsInSection(UITableView*, std::size_t) {
    return rows_.size();
}

std::optional<double> ReplyGroupApplicationViewController::tableViewHeightForRowAtIndexPath(UITableView*,
                                                                                           NSIndexPath indexPath) {
    if (indexPath.row >= rows_.size()) {
        return 0;
    }
    switch (rows_[indexPath.row]) {
        case kApproveRow:
            return kThreadApproveRowHeight;
        case kThreadRow:
            // One slot for each line plus one for the reply button, below a top inset: three lines
            // give 4 * 52 + 10 = 218. initChatCell sizes its container by the same formula, so
            // change both together.
            return static_cast<double>(threadLines_.size() + 1) * kSlotHeight + kThreadLineInset;
        case kApplicantRow:
            return kSlotHeight;
        case kSeparatorRow:
            return kThreadSeparatorHeight;
        default:
            return kThreadPointerHeight;
    }
}

std::shared_ptr<UITableViewCell> ReplyGroupApplicationViewController::tableViewCellForRowAtIndexPath(
    UITableView* tableView, NSIndexPath indexPath) {
    auto cell = std::dynamic_pointer_cast<RuvuGroupDetailCell>(
        tableView->dequeueReusableCellWithIdentifier(RuvuGroupDetailCell::kReuseIdentifier));
    // Nothing to reuse, or a cell of another type, both end up as null here.
    if (!cell) {
        cell = std::make_shared<RuvuGroupDetailCell>();
    }
    // The frame is set before the row is built, because the builders take their width from it.
    cell->setFrame(CGRectMake(0, 0, tableView->frame().size.width,
                              tableViewHeightForRowAtIndexPath(tableView, indexPath).value_or(kSlotHeight)));
    cell->prepare();
    // One cell class serves all row kinds, so a reused cell may still have the white background
    // that initApplyerCell gives it.
    cell->setBackgroundColor(UIColor::clearColor());
    cell->contentView()->setBackgroundColor(UIColor::clearColor());
    if (indexPath.row >= rows_.size()) {
        return cell;
    }
    switch (rows_[indexPath.row]) {
        case kApproveRow:
            initApproveCell(*cell);
            break;
        case kThreadRow:
            initChatCell(*cell);
            break;
        case kApplicantRow:
            initApplyerCell(*cell);
            break;
        case kSeparatorRow:
            initSPLineCell(*cell);
            break;
        default:
            initBlankCell(*cell);
            break;
    }
    cell->setNeedsLayout();
    return cell;
}

void ReplyGroupApplicationViewController::initApproveCell(RuvuGroupDetailCell& cell) {
    const double width = cell.frame().size.width;
    // The button fills the bottom of the row: 58 + 42 equals the row height of 100, which leaves
    // the space above it empty.
    auto approve = cell.addExtra(std::make_shared<UIButton>(CGRectMake(20, 58, width - 40, 42)));
    approve->setTitle(NSLocalizedString("GROUP_STATUS_PENDING"), UIControlStateNormal);
    approve->titleLabel()->setFont(UIFont::systemFontOfSize(14));
    approve->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    approve->setTitleColor(UIColor::lightGrayColor(), UIControlStateHighlighted);
    approve->setBackgroundImage(QVUtils::createImageFromColor(kThreadApproveOrange), UIControlStateNormal);
    approve->setBackgroundImage(QVUtils::createImageFromColor(kThreadApprovePressed), UIControlStateHighlighted);
    approve->layer().cornerRadius = 5;
    // Clips the background images, which would otherwise cover the rounded corners.
    approve->layer().masksToBounds = true;
    approve->addTarget(this, [this](UIControl*) { approveAction(); }, UIControlEventTouchUpInside);
}

void ReplyGroupApplicationViewController::initChatCell(RuvuGroupDetailCell& cell) {
    const double width = cell.frame().size.width;
    const std::size_t count = threadLines_.size();
    auto container = cell.addExtra(std::make_shared<UIView>(
        CGRectMake(0, 0, width, static_cast<double>(count + 1) * kSlotHeight + kThreadLineInset)));
    container->setBackgroundColor(UIColor::whiteColor());
    for (std::size_t index = 0; index < count; ++index) {
        // Slots are stacked below the inset: the third line, index 2, starts at 10 + 2 * 52 = 114.
        const double y = kThreadLineInset + static_cast<double>(index) * kSlotHeight;
        auto line = QVUtils::insertLabel(CGRectMake(kThreadLineInset, y, width - kThreadLineInset, kSlotHeight), threadLines_[index],
                                         container.get());
        line->setBackgroundColor(UIColor::whiteColor());
        line->setFont(UIFont::systemFontOfSize(14));
        line->setTextColor(kThreadText);
        // A slot has room for two lines of text, so a longer message is cut off.
        line->setNumberOfLines(2);
    }
    // The second inset centres the button in the last slot: with three lines it runs from 176 to
    // 208 inside a slot from 166 to 218.
    const double buttonY = kThreadLineInset + static_cast<double>(count) * kSlotHeight + kThreadLineInset;
    auto reply = QVUtils::insertTextBtn(CGRectMake(width - 80, buttonY, 60, 32),
                                        NSLocalizedString("PUBLIC_ATOM_COMMENT_REPLY"), container.get());
    reply->setUniqueTextColor(kThreadText);
    reply->setBackgroundColor(UIColor::whiteColor());
    reply->layer().cornerRadius = 5;
    reply->layer().borderWidth = 0.5;
    reply->layer().borderColor = UIColor::darkGrayColor();
    reply->addTarget(this, [this](UIControl*) { replayApplication(); }, UIControlEventTouchUpInside);
    // The bound is inclusive, to draw a rule under the reply slot as well. With three lines the
    // rules lie at 61.5, 113.5, 165.5 and 217.5, the last on the container's bottom edge.
    for (std::size_t slot = 0; slot <= count; ++slot) {
        QVUtils::insertSPLine(
            CGRectMake(0, static_cast<double>(slot + 1) * kSlotHeight + kThreadLineInset - 0.5, width, 0.5),
            UIColor::lightGrayColor(), container.get());
    }
}

void ReplyGroupApplicationViewController::initApplyerCell(RuvuGroupDetailCell& cell) {
    const double width = cell.frame().size.width;
    // The avatar is a square of 52 - 2 * 6 = 40, so the label beside it starts at 6 + 40 + 6 = 52.
    const double side = kSlotHeight - 2 * kThreadEdge;
    cell.setBackgroundColor(UIColor::whiteColor());
    cell.contentView()->setBackgroundColor(UIColor::whiteColor());
    cell.accessoryType = UITableViewCellAccessoryType::DisclosureIndicator;
    auto avatar = cell.addExtra(std::make_shared<QVAvatarView>(CGRectMake(kThreadEdge, kThreadEdge, side, side)));
    auto label = cell.addExtra(std::make_shared<UILabel>(
        CGRectMake(kThreadEdge + side + kThreadEdge, 0, width - (kThreadEdge + side + kThreadEdge), kSlotHeight)));
    label->setFont(UIFont::systemFontOfSize(14));
    label->setTextColor(kThreadText);
    label->setBackgroundColor(UIColor::whiteColor());
    // Without an application the avatar and label stay in place but unfilled.
    if (!application_) {
        return;
    }
    if (isMine()) {
        // The viewer applied: the row shows the group applied to.
        QVUser face;
        // The avatar view takes a user, so a temporary one carries the group's icon. Without a
        // group both icon and name are empty.
        face.icon_url = application_->group ? application_->group->icon_url.get() : std::nullopt;
        avatar->setUser(face);
        label->setText(application_->group ? application_->group->group_name.get().value_or("") : "");
    } else {
        if (application_->user) {
            avatar->setUser(*application_->user);
        }
        label->setText(nicknameOfThread(application_->user));
    }
}

void ReplyGroupApplicationViewController::initSPLineCell(RuvuGroupDetailCell& cell) {
    // The line is created without a parent, since addExtra attaches it to the cell.
    cell.addExtra(QVUtils::insertSPLine(CGRectMake(0, 0, cell.frame().size.width, kThreadSeparatorHeight),
                                        UIColor::lightGrayColor(), nullptr));
}

// The tip of a speech bubble under the applicant's avatar, on a thin line.
void ReplyGroupApplicationViewController::initBlankCell(RuvuGroupDetailCell& cell) {
    const double width = cell.frame().size.width;
    cell.addExtra(QVUtils::insertSPLine(CGRectMake(0, kThreadPointerHeight - 0.5, width, 0.5), UIColor::lightGrayColor(), nullptr));
    // The centre is 6 + 40 / 2 = 26, so the tip spans 21 to 31 across. It ends at 2.5 + 7.5 = 10,
    // the bottom of the row, where the line runs. The figures follow initApplyerCell's avatar and
    // must change with it.
    const double avatarCentre = kThreadEdge + (kSlotHeight - 2 * kThreadEdge) / 2;
    cell.addExtra(
        QVUtils::insertImgView(CGRectMake(avatarCentre - 5, 2.5, 10, 7.5), UIImage::imageNamed("triangle_ios"), nullptr));
}

void ReplyGroupApplicationViewController::tableViewDidSelectRowAtIndexPath(UITableView* tableView,
                                                                          NSIndexPath indexPath) {
    // Deselects at once, so that the row is not still highlighted when the viewer comes back.
    tableView->deselectRowAtIndexPath(indexPath, true);
    // The bounds test must come first, as it guards the index into rows_. Taps on other rows do
    // nothing here; their buttons have their own targets.
    if (indexPath.row < rows_.size() && rows_[indexPath.row] == kApplicantRow) {
        showAvatarAction();
    }
}

}  // namespace quelto
