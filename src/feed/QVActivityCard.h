#pragma once
// The card of an activity post: title, time, members against the limit, address (a link to
// the map when the activity has coordinates), description, the post's pictures, optionally a
// row of friends who joined or of members, and one button whose text and state follow the
// activity and the user's role: enrol, invite, or a disabled state.
//
// The height is a class operation of the post and the feed's options. `update` re-lays the
// card for a post and observes its membership and status until the next update or cleanKVO;
// each change lays the card out again. Enrolment without approval is sent by the card, and
// changes the post only after a success answer; approval, invitations, the map and the people
// lists go to the feed cell or to the blocks it sets. Main thread only, except the class
// operations.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "BaseUI-Kit/QVBaseCard.h"
#include "feed/AtomHeightParam.h"
#include "feed/QVActivityPeopleRow.h"
#include "ui/CGGeometry.h"
#include "ui/NSAttributedString.h"

namespace quelto {

class QVBtn;
class QVImageCard;
class QVUser;
class UIImageView;
class UILabel;

class QVActivityCard : public QVBaseCard {
public:
    using PostHandle = std::function<void(const std::shared_ptr<QVPublishAtom>&)>;

    static constexpr double kButtonHeight = 38;
    // Room above the button, the button and room below it.
    static constexpr double kButtonBlockHeight = 12 + kButtonHeight;
    static constexpr double kPeopleRowHeight = 50;

    // The button's look for an activity: the first matching row of the state table.
    struct JoinButtonState {
        bool enabled;
        std::string_view textKey;
        friend bool operator==(const JoinButtonState&, const JoinButtonState&) = default;
    };

    explicit QVActivityCard(CGRect frame = CGRectZero);
    ~QVActivityCard() override;

    // The feed cell does not use this one.
    static double getCardHeight() { return 10; }
    // For a card `param.width` wide, rows cut to their line limits when `param.lineLimit`,
    // with the people row when `param.showFriendJoin`.
    static double getCardHeight(const QVPublishAtom& post, const AtomHeightParam& param);
    static CGSize getTitleSize(const QVPublishAtom& post, double maxWidth, bool lineLimit);
    static CGSize getTimeSize(const QVPublishAtom& post, double maxWidth, bool lineLimit);
    static CGSize getEnrollSize(const QVPublishAtom& post, double maxWidth, bool lineLimit);
    static CGSize getAddressSize(const QVPublishAtom& post, double maxWidth, bool lineLimit);
    static CGSize getContentSize(const QVPublishAtom& post, double maxWidth, bool lineLimit);
    static CGSize getImageDescriptionHeight(const QVPublishAtom& post, double maxWidth,
                                            bool lineLimit);
    static CGSize getFriendsJoinedHeight(const QVPublishAtom& post, double maxWidth,
                                         bool lineLimit);
    static CGSize getJoinedMemberHeight(const QVPublishAtom& post, double maxWidth, bool lineLimit);

    // Row texts.
    static std::string getTimeString(const QVPublishAtom& post);
    static std::string getEnrollString(const QVPublishAtom& post);
    static std::string getAddressString(const QVPublishAtom& post);
    static NSAttributedString getAttributedAddressString(const QVPublishAtom& post);
    static std::string getContentString(const QVPublishAtom& post);
    static std::string getJoinedMemberString(const QVPublishAtom& post);
    static std::string getFriendsJoinedString(const QVPublishAtom& post);

    static JoinButtonState joinButtonState(const QVPublishAtom& post);

    void update(const std::shared_ptr<QVPublishAtom>& post) override;
    // Takes the height of the rows the last update laid out, the same sum getCardHeight makes,
    // so the feed cell does not measure them twice.
    void fitHeightToRows();

    // Set by the feed cell.
    PostHandle inviteFriendsHandle;
    PostHandle locationHandle;

    // The button was tapped.
    void enrollAction();
    // The address was tapped.
    void showAddressInMap();
    void showFriendsJoinedDetailAction();
    void showJoinedMembersDetailAction();

    const std::shared_ptr<QVPublishAtom>& atom() const { return atom_; }
    QVBtn* operationBtn() const { return operationBtn_.get(); }
    UILabel* titleLable() const { return title_.label.get(); }
    UILabel* timeLable() const { return time_.label.get(); }
    UILabel* enrollCountLable() const { return enrollCount_.label.get(); }
    UILabel* addressLable() const { return address_.label.get(); }
    UILabel* contentLable() const { return content_.label.get(); }
    // The people rows; none, or hidden, when not laid out.
    UIView* friendsJoinedView() const { return friendsJoinedView_.get(); }
    UIView* joinedMemberView() const { return joinedMemberView_.get(); }
    // The post's pictures; none when it has none.
    QVImageCard* imageCard() const { return imageCard_.get(); }

private:
    struct Row {
        std::shared_ptr<UIImageView> icon;
        std::shared_ptr<UILabel> label;
    };
    // The rows' texts of the activity shown, made once for their sizes and their labels.
    struct RowTexts {
        std::string time;
        std::string enroll;
        std::string address;
        std::string content;
    };
    // The sizes of rows of texts already made, as the get...Size functions give them.
    static CGSize timeRowSize(const std::string& text, const QVPublishAtom& post, double maxWidth,
                              bool lineLimit);
    static CGSize enrollRowSize(const std::string& text, const QVPublishAtom& post,
                                double maxWidth, bool lineLimit);
    static CGSize addressRowSize(const std::string& text, const QVPublishAtom& post,
                                 double maxWidth, bool lineLimit);
    static CGSize contentRowSize(const std::string& text, const QVPublishAtom& post,
                                 double maxWidth, bool lineLimit);

    void setupUI();
    void setupKVO();
    Row insertRow(const char* iconName, int maxLines);
    void setupButton();
    // Returns the height of the card with its rows.
    double layoutRows(const RowTexts& texts);
    // Lays a text row at `y`, its icon `iconTop` below the row's top, and returns its height.
    double layoutRow(const Row& row, CGSize size, double y, double iconTop, double labelX);
    double setupImageDescriptionView(double y);
    double setupFriendsJoinedView(double y);
    double setupJoinedMemberView(double y);
    using PeopleOfRow = QVActivityPeopleRow::PeopleOfRow;
    std::shared_ptr<UIView> insertPeopleRow(double y, const std::string& text,
                                            const PeopleOfRow& peopleOfRow,
                                            void (QVActivityCard::*tap)());
    void setTexts(const RowTexts& texts);
    void updateJoinBtnState();
    void sendEnrollCommand();
    static void enrolledSucceed(const std::shared_ptr<QVPublishAtom>& activity,
                                const std::shared_ptr<QVActivityCard>& card);
    void sendApplyCommand();
    void sendInviteCommand();

    std::shared_ptr<QVPublishAtom> atom_;
    std::shared_ptr<QVBaseView> contentView_;
    std::shared_ptr<UIView> spLineView_;
    Row title_;
    Row time_;
    std::shared_ptr<UILabel> timeTitleLable_;
    Row enrollCount_;
    Row address_;
    Row content_;
    std::shared_ptr<QVImageCard> imageCard_;
    std::shared_ptr<UIView> friendsJoinedView_;
    std::shared_ptr<UIView> joinedMemberView_;
    std::shared_ptr<QVBtn> operationBtn_;
    double rowsHeight_ = 0;
};

}  // namespace quelto
