#pragma once
// The base of the cards a post is drawn with in a feed row: the author header, the text, the
// pictures, the voice clip, a vote or an activity. A card class gives its height from the post
// alone (a static `getCardHeight`, so rows are sized without building cards) and binds its
// views to a post in `update`, again for every post a reused row shows. Every user action
// leaves a card through its feed cell (`parentCell`); links and phone numbers in a card's text
// go out as the main screen's broadcasts. Main thread only.

#include <memory>
#include <string>

#include "BaseUI-Kit/QVBaseView.h"
#include "BaseUI-Kit/QVLinkActions.h"
#include "foundation/KVOController.h"
#include "ui/AttributedLabelDelegate.h"

namespace quelto {

class QVCellCard;
class QVPublishAtom;

class QVBaseCard : public QVBaseView, public AttributedLabelDelegate {
public:
    // A link or a phone number the user tapped in a card (QVLinkActions).
    static constexpr const char* kBrowserURLMessage = QVLinkActions::kBrowserURLMessage;
    static constexpr const char* kMakeCallMessage = QVLinkActions::kMakeCallMessage;

    // The line between two cards and the colour of the cards' text.
    static constexpr UIColor kSeparatorColor = UIColor::fromRGB(221, 221, 221);
    static constexpr UIColor kTextColor = UIColor::fromRGB(50, 50, 50);

    explicit QVBaseCard(CGRect frame = CGRectZero);
    ~QVBaseCard() override;

    // Each card class hides this with its own height; the base has none.
    static double getCardHeight();
    virtual void update(const std::shared_ptr<QVPublishAtom>& post);

    // Ends every observation the card made on its post.
    void cleanKVO();
    // Keeps the card's place and width and gives it `height`.
    void setHeight(double height);

    bool limitLine() const { return limitLine_; }
    void setLimitLine(bool limit) { limitLine_ = limit; }
    bool hideStick() const { return hideStick_; }
    void setHideStick(bool hide) { hideStick_ = hide; }
    bool showFriendsJoined() const { return showFriendsJoined_; }
    void setShowFriendsJoined(bool show) { showFriendsJoined_ = show; }
    std::shared_ptr<QVCellCard> parentCell() const { return parentCell_.lock(); }
    void setParentCell(const std::shared_ptr<QVCellCard>& cell) { parentCell_ = cell; }

    const std::shared_ptr<UIView>& containView() const { return containView_; }
    double leftPadding() const { return leftPadding_; }
    void setLeftPadding(double padding) { leftPadding_ = padding; }

    // The text a long press offers to copy; none in the base.
    virtual std::string getCopyLableString() const { return {}; }
    void copyLableAction();
    bool canBecomeFirstResponder() const override { return true; }

    // The fill and border colours of vote option `index`, ten colours in turn.
    static UIColor getOptionColor(std::int64_t index);
    static UIColor getOptionBorderColor(std::int64_t index);

    void attributedLabelDidSelectLinkWithURL(AttributedLabel* label,
                                             const std::string& url) override;
    void attributedLabelDidSelectLinkWithPhoneNumber(AttributedLabel* label,
                                                     const std::string& phoneNumber) override;
    void attributedLabelDidLongPressAtPoint(AttributedLabel* label, CGPoint point) override;

protected:
    // The card's observations on its post, made on first use.
    KVOController& kvoController();

    std::shared_ptr<UIView> containView_;

private:
    std::unique_ptr<KVOController> kvoController_;
    std::weak_ptr<QVCellCard> parentCell_;
    bool limitLine_ = false;
    bool hideStick_ = false;
    bool showFriendsJoined_ = false;
    double leftPadding_ = 0;
};

}  // namespace quelto
