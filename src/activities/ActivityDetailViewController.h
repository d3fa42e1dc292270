#pragma once
// The page of one activity. It draws its own bar (back, the floating operation buttons, more)
// over a scroll view holding a column of white sections chosen by the viewer's role and the
// activity's state: for a member the operation bar, the see-detail row, the shows strip, the
// members, the QR row, time and place and (unless the member is the author) the author; for a
// visitor the description, the pictures, the shows strip, the friends who joined, time and
// place and the author; for everyone the cover, title, state and likes on top and a preview of
// the comments at the foot. While the user may still enrol an enrol bar stays at the bottom.
//
// The opener sets the activity (a cached one, or one known only by its id or share id) and
// pushes the page; the page shows what it has at once (only the cover while the activity is
// incomplete) and asks the server for the activity, its first comments and its shows. Every
// layout pass derives the column from the activity as it stands, so enrolling, quitting,
// cancelling and liking only change the activity and lay out again.
//
// Main thread only. The answers, the like count heard on any thread, the broadcasts and the
// shows timer reach the page there and only while it lives; the timer and every observation
// end with the page, whichever way it leaves. A page whose activity is found gone leaves 2 s
// later, only itself and only while it is still stacked.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "BaseUI-Kit/QVViewController.h"
#include "feed/QVActivityPeopleRow.h"
#include "feed/QVPostNavigation.h"
#include "foundation/Timer.h"
#include "ui/UIScrollViewDelegate.h"

namespace quelto {

class ActionSheet;
class ActivityAuthorView;
class ActivityDescriptionView;
class ActivityShareGuideViewController;
class CircularProgressView;
class CycleLabel;
class QVBaseView;
class QVBtn;
class QVComment;
class QVRedPointBtn;
class ReasonViewController;
class StretchyHeaderView;
class UILabel;
class UIScrollView;

class ActivityDetailViewController : public QVViewController,
                                     public UIScrollViewDelegate,
                                     public QVPostNavigation::ActivityPage {
public:
    // The sections of the column; each layout pass marks those it builds.
    enum class Section : std::uint8_t {
        StatusBar,
        Cover,
        Title,
        Status,
        Description,
        Pictures,
        SeeDetail,
        Shows,
        FriendsJoined,
        Members,
        QRCode,
        Address,
        Author,
        OperationBar,
        CommentHeader,
        CommentLoading,
        CommentPreview,
    };
    static constexpr std::size_t kSectionCount = 17;

    // The comment preview's and the shows' loads.
    enum class LoadState : std::uint64_t { Loaded = 0, Loading = 1, Failed = 2 };
    // The operation bar's buttons, left to right when all show.
    enum class Operation : std::uint8_t { Review, Invite, Share, CheckIn };
    static constexpr std::size_t kOperationCount = 4;
    // The more menus' entries.
    enum class MoreAction : std::uint8_t { CancelEnroll, Report, Delete, Cancel };

    static constexpr double kNavHeight = 64;
    static constexpr double kEnrollBarHeight = 54;
    static constexpr double kGap = 12;
    // A refusal of the refresh that shows nothing.
    static constexpr std::int32_t kSilentRefreshCode = 1000003;
    static constexpr double kNotFoundLeaveSeconds = 2.0;
    static constexpr Duration kShowInterval = std::chrono::milliseconds(2500);
    static constexpr std::size_t kPreviewComments = 3;
    // A pull further than this many points refreshes the page.
    static constexpr int kRefreshPull = 90;

    ActivityDetailViewController() = default;
    ~ActivityDetailViewController() override;

    void setAtom(std::shared_ptr<QVPublishAtom> atom) { atom_ = std::move(atom); }
    std::shared_ptr<QVPublishAtom> atom() const override { return atom_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    UIViewController* getImageBrowerContainViewController() override { return this; }

    // The layout pass: nothing while the activity is incomplete.
    void updateUI();
    bool isPublishComplete() const;
    void updateActivityStatus();
    void setupBottomOperationView();
    // Asks the server for the activity afresh.
    void updatePubishAtom();

    // The comment preview and the shows.
    void refreshComment();
    void refreshActivityShow();
    void startShowAnimation();
    void stopShowAnimation();
    void showAction();

    // What the controls of the page do.
    void moreAction();
    std::vector<MoreAction> moreActions() const;
    static const char* moreActionKey(MoreAction action);
    // The text key of an operation's title, which its floating twin goes by too.
    static const char* operationKey(Operation operation);
    void locationAction();
    void qrAction();
    void reviewAction();
    void inviteAction();
    void shareAction();
    void checkinAction();
    void activityShowAction();
    void friendJoinedAction();
    void memberJoinedAction();
    void commentAction();
    void authorDetailAction();
    void viewActivityDetailForAuthorAction();
    void callAction();
    void reportAction();
    void cancelEnrollAction();
    void cancelActivityAction();
    void deleteActivityAction();
    void closeGuideAction();
    void likeAction();
    void enrollAction();
    // Stops the shows, ends the observations and leaves.
    void cancelAction() override;

    // The scroll view's delegate: the floating buttons, the stretching cover and the pull.
    void scrollViewDidScroll(UIScrollView* scrollView) override;
    void scrollViewDidEndDraggingWillDecelerate(UIScrollView* scrollView, bool decelerate) override;
    void scrollViewDidEndDecelerating(UIScrollView* scrollView) override;

    // What the page shows, for tests and the drawings.
    std::vector<Section> shownSections() const { return columnOrder_; }
    bool isSectionShown(Section section) const;
    UIView* sectionView(Section section) const;
    UIScrollView* scrollView() const { return scrollView_.get(); }
    QVBaseView* navView() const { return navView_.get(); }
    QVBtn* returnBtn() const { return returnBtn_.get(); }
    QVBtn* moreBtn() const { return moreBtn_.get(); }
    QVBtn* floatButton(Operation operation) const;
    QVRedPointBtn* operationButton(Operation operation) const;
    QVBaseView* loadingView() const { return loadingView_.get(); }
    CircularProgressView* loadingProgressView() const { return loadingProgressView_.get(); }
    QVBaseView* bottomOperationView() const { return bottomOperationView_.get(); }
    QVBtn* applyActivityBtn() const { return applyActivityBtn_.get(); }
    StretchyHeaderView* expandHeaderView() const { return expandHeaderView_.get(); }
    UILabel* activityJoinedLable() const { return activityJoinedLable_.get(); }
    UILabel* activityTitleLable() const { return activityTitleLable_.get(); }
    UILabel* activityStatusLable() const { return activityStatusLable_.get(); }
    UILabel* activityLikeLable() const { return activityLikeLable_.get(); }
    ActivityDescriptionView* descriptionView() const;
    UILabel* peopleRowLable(Section section) const;
    QVBaseView* peopleRowContainer(Section section) const;
    UILabel* activityAddressLable() const { return addressLables_[0].get(); }
    UILabel* activityStartTimeLable() const { return addressLables_[1].get(); }
    UILabel* activityEndTimeLable() const { return addressLables_[2].get(); }
    UILabel* activityEnrollEndTimeLable() const { return addressLables_[3].get(); }
    QVBtn* activityLocationBtn() const { return activityLocationBtn_.get(); }
    ActivityAuthorView* authorView() const;
    QVBtn* activityQRBtn() const { return activityQRBtn_.get(); }
    UILabel* activityCommentCountLable() const { return activityCommentCountLable_.get(); }
    UILabel* activityCommentLable() const { return activityCommentLable_.get(); }
    QVBaseView* activitySeeMoreView() const { return activitySeeMoreView_.get(); }
    CycleLabel* activityShowLable() const { return activityShowLable_.get(); }
    Timer* showTimer() const { return showTimer_.get(); }
    std::int64_t curShowIndex() const { return curShowIndex_; }
    LoadState refreshState() const { return refreshState_; }
    LoadState refreshShowState() const { return refreshShowState_; }
    std::int32_t totalCommentCount() const { return totalCommentCount_; }
    const std::vector<std::shared_ptr<QVComment>>& commentsArray() const { return commentsArray_; }
    const std::vector<std::shared_ptr<QVPublishAtom>>& showsArray() const { return showsArray_; }
    QVBaseView* guideView() const { return guideView_.get(); }
    ReasonViewController* reportViewController() const { return reportViewController_.get(); }
    ReasonViewController* reasonViewController() const { return reasonViewController_.get(); }
    ActivityShareGuideViewController* activityCreateSucceedViewController() const {
        return activityCreateSucceedViewController_.get();
    }
    // The more menu while it shows.
    ActionSheet* moreMenu() const;

private:
    using SectionBuilder = double (ActivityDetailViewController::*)(double y);
    // A row that leads on: its text and the avatars of people.
    struct PeopleRow {
        std::shared_ptr<UILabel> lable;
        std::shared_ptr<QVBaseView> container;
    };

    std::weak_ptr<ActivityDetailViewController> weakPage();
    // Runs `action` on the page later on the main queue, while it lives.
    void onMainQueue(std::function<void(ActivityDetailViewController&)> action);
    double width() const;
    bool isJoined() const;
    bool isAuthor() const;
    bool reviewAllowed() const;

    // Building (ActivityDetailViewController.cpp).
    void setupNav();
    void setupLoadingIndicator();
    void setupUI();
    void setupBasicElement();
    double layoutMemberColumn(double y);
    double layoutVisitorColumn(double y);
    double gapAfter(SectionBuilder builder, double y);
    // The section's view at `y`, `height` high across the page, made when missing (`made`).
    QVBaseView& placeSection(Section section, double y, double height, bool& made);
    void markShown(Section section);
    void clearUIElement();
    void setupKVO();
    void setupNotification();
    void onBroadcast(const char* name, void (ActivityDetailViewController::*handler)(const Notification&));
    void newCommentPublished(const Notification& notification);
    void commentDeleted(const Notification& notification);
    void newpublishSucced(const Notification& notification);
    void publishDelete(const Notification& notification);
    void refreshed();
    void refreshFailed(std::int32_t code);
    void leaveWhenGone();

    // The sections (ActivityDetailViewControllerSections.cpp).
    double setupActivityStatusBarBGView(double y);
    double setupActivityCorverImageView(double y);
    void updateCover();
    double setupActivityTitleView(double y);
    double setupActivityStatusView(double y);
    double setupActivityDescriptionView(double y);
    double setupActivityImageDescriptionView(double y);
    double setupActivitySimpleDescriptionView(double y);
    double setupActivityFriendJoinedView(double y);
    double setupActivityMembersView(double y);
    double setupPeopleRow(Section section, double y, const std::string& text,
                          const QVActivityPeopleRow::PeopleOfRow& peopleOfRow, void (ActivityDetailViewController::*tap)());
    double setupActivityQRCodeView(double y);
    double setupActivityAddressView(double y);
    double setupActivityAuthorView(double y);
    double setupActivityOperationView(double y);
    // A row that leads on: the icon and title at the left and the arrow at the right.
    std::shared_ptr<UILabel> makeLeadingRow(QVBaseView& row, const char* icon, const char* titleKey,
                                            void (ActivityDetailViewController::*tap)());

    // The comment preview and the shows (ActivityDetailViewControllerComments.cpp).
    void sendGetCommentCommand(std::function<void(bool)> completion);
    void sendGetActivityShowCommand(std::function<void(bool)> completion);
    double setupActivityCommentHeaderView(double y);
    double setupActivityCommentLoadingView(double y);
    double setupActivityCommentView(double y);
    double commentPreviewHeight() const;
    void fillCommentPreview(QVBaseView& preview);
    void addSeeMoreRow(QVBaseView& preview, double y);
    double setupActivityShowView(double y);
    void updateActivityShowLable(const QVPublishAtom& show);

    // The operations (ActivityDetailViewControllerOperations.cpp).
    void updateActivityOperationBtnState();
    std::vector<Operation> shownOperations() const;
    QVRedPointBtn& operationButtonMade(Operation operation);
    void updateNavOperationBtn();
    void adjustFloatButton();
    void showFloatButtons(bool floating);
    bool floatButtonsShown() const;
    void runMoreAction(MoreAction action);
    // A reason sheet of `kind` over the page, kept in `slot`, closed through `dismissed`.
    std::shared_ptr<ReasonViewController> openReasonSheet(std::uint64_t kind,
                                                          std::shared_ptr<ReasonViewController>& slot,
                                                          std::function<void(ActivityDetailViewController&)> dismissed);
    void cancelReportAction();
    void cancelReasonAction();
    void chooseShareToAction(const std::shared_ptr<QVPublishAtom>& post);
    void setupGuideView();
    void adjustUpdateAtomLoadingProgress();
    void showUpdateAtomLoadingProgress();
    void hideUpdateAtomLoadingProgress();
    void imageBrowserAction(std::int64_t tag);

    // Enrolment and likes (ActivityDetailViewControllerEnrolment.cpp).
    void sendApplyCommand();
    void sendEnrollCommand();
    static void enrolledSucceed(const std::shared_ptr<QVPublishAtom>& activity,
                                const std::weak_ptr<ActivityDetailViewController>& weak);
    void showShareViewAfterEnroll();
    void closeShareGuide();
    void sendLikeCommandToServer();
    void sendUnLikeCommandToServer();
    void likeAnswered(bool success, std::int32_t code, bool liking);

    std::shared_ptr<QVPublishAtom> atom_;

    std::vector<std::shared_ptr<QVComment>> commentsArray_;
    std::int32_t totalCommentCount_ = 0;
    LoadState refreshState_ = LoadState::Loaded;
    std::vector<std::shared_ptr<QVPublishAtom>> showsArray_;
    LoadState refreshShowState_ = LoadState::Loaded;
    std::unique_ptr<Timer> showTimer_;
    std::int64_t curShowIndex_ = 0;

    std::shared_ptr<QVBaseView> navView_;
    std::shared_ptr<UIScrollView> scrollView_;
    std::shared_ptr<QVBaseView> bottomOperationView_;
    std::shared_ptr<QVBtn> applyActivityBtn_;
    std::shared_ptr<QVBtn> returnBtn_;
    std::shared_ptr<QVBtn> moreBtn_;
    std::array<std::shared_ptr<QVBtn>, kOperationCount> floatButtons_;
    std::array<std::shared_ptr<QVRedPointBtn>, kOperationCount> operationButtons_;
    std::shared_ptr<QVBaseView> loadingView_;
    std::shared_ptr<CircularProgressView> loadingProgressView_;
    bool scrollDecelerating_ = false;

    // The sections' views, by section, and the order the last pass built them in.
    std::array<std::shared_ptr<UIView>, kSectionCount> sections_;
    std::uint64_t curVisableViewMask_ = 0;
    std::vector<Section> columnOrder_;
    std::shared_ptr<StretchyHeaderView> expandHeaderView_;
    std::shared_ptr<UILabel> activityJoinedLable_;
    std::shared_ptr<UILabel> activityTitleLable_;
    std::shared_ptr<UILabel> activityStatusLable_;
    std::shared_ptr<UILabel> activityLikeLable_;
    std::array<PeopleRow, 2> peopleRows_;  // friends who joined, members
    std::array<std::shared_ptr<UILabel>, 4> addressLables_;  // address, start, end, enrolment end
    std::shared_ptr<QVBtn> activityLocationBtn_;
    std::shared_ptr<QVBtn> activityQRBtn_;
    std::shared_ptr<UILabel> activityCommentCountLable_;
    std::shared_ptr<UILabel> activityCommentLable_;
    std::shared_ptr<CircularProgressView> activityCommentLoadingProgressView_;
    std::shared_ptr<QVBaseView> activitySeeMoreView_;
    std::shared_ptr<CycleLabel> activityShowLable_;

    std::shared_ptr<ReasonViewController> reportViewController_;
    std::shared_ptr<ReasonViewController> reasonViewController_;
    std::shared_ptr<ActivityShareGuideViewController> activityCreateSucceedViewController_;
    std::shared_ptr<QVBaseView> guideView_;
    std::weak_ptr<ActionSheet> moreMenu_;
    bool leaving_ = false;
};

}  // namespace quelto
