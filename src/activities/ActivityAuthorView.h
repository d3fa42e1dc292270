#pragma once
// The author section of an activity's pages: a title line over a hairline, then the author's
// avatar, name (the friend's alias when there is one) and publish time, and a call button
// (shown only while the activity has a contact phone). A tap on the section and the call
// button run the owner's handles. It is 108 pt high across the width it is laid out in.
// Main thread only.

#include <functional>
#include <memory>

#include "BaseUI-Kit/QVBaseView.h"

namespace quelto {

class QVAvatarView;
class QVBtn;
class QVPublishAtom;
class UILabel;

class ActivityAuthorView : public QVBaseView {
public:
    static constexpr double kHeight = 108;

    explicit ActivityAuthorView(double width);

    // Moves the section to `y` across `width` and fills it from the activity.
    void update(const QVPublishAtom& activity, double y, double width);

    std::function<void()> tapHandle;
    std::function<void()> callHandle;

    UILabel* tipLable() const { return tipLable_.get(); }
    QVAvatarView* avatarView() const { return avatarView_.get(); }
    UILabel* nameLable() const { return nameLable_.get(); }
    UILabel* createTimeLable() const { return createTimeLable_.get(); }
    QVBtn* callBtn() const { return callBtn_.get(); }

private:
    void layoutParts(double width);

    std::shared_ptr<UILabel> tipLable_;
    std::shared_ptr<QVBaseView> line_;
    std::shared_ptr<QVAvatarView> avatarView_;
    std::shared_ptr<UILabel> nameLable_;
    std::shared_ptr<UILabel> createTimeLable_;
    std::shared_ptr<QVBtn> callBtn_;
};

}  // namespace quelto
