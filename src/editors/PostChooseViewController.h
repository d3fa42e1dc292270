#pragma once
// The full-screen overlay that asks which kind of post to start: the slogan, a close button at
// the top right and a row of kind buttons, which set by `chooseType` (0 the main screen:
// activity, vote, blog; 1 an activity's author: blog, vote, notice; 2 a member: blog, vote; any
// other: none). A kind button only reports its kind (1 blog, 16 activity, 32 vote, 64 notice)
// through the choose handle; the presenter closes the overlay and opens the editor. The close
// button closes it without a choice; a tap beside the buttons does nothing.
//
// The presenters go through present(), which presents the overlay over the current context
// with its opening animation and, on a choice, closes it at once and then reports the kind.
// Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "BaseUI-Kit/QVViewController.h"

namespace quelto {

class QVBtn;
class QVImageView;

class PostChooseViewController : public QVViewController {
public:
    using ChooseHandle = std::function<void(std::int64_t kind)>;

    // Button sets.
    static constexpr std::uint64_t kMainSet = 0;
    static constexpr std::uint64_t kActivityAuthorSet = 1;
    static constexpr std::uint64_t kActivityMemberSet = 2;
    // Kinds reported.
    static constexpr std::int64_t kKindBlog = 1;
    static constexpr std::int64_t kKindActivity = 16;
    static constexpr std::int64_t kKindVote = 32;
    static constexpr std::int64_t kKindNotice = 64;

    static constexpr double kButtonSide = 100;

    // One kind button of a set, left to right.
    struct KindButton {
        std::int64_t kind;
        const char* titleKey;
        const char* image;
        const char* pressedImage;
        double fadeSeconds;
    };
    // The buttons of a set, their gap and the row's distance from the bottom of the view.
    struct ButtonSet {
        std::vector<KindButton> buttons;
        double gap;
        double rowFromBottom;
    };
    static ButtonSet buttonSet(std::uint64_t chooseType, double width);

    // Presents a new overlay of `chooseType` from `presenter`'s navigation controller; once a
    // kind is chosen the overlay closes at once and `chosen` runs with the kind. Only the
    // first choice counts.
    static void present(UIViewController& presenter, std::uint64_t chooseType, ChooseHandle chosen);

    PostChooseViewController() = default;

    // Set before the view loads.
    void setChooseType(std::uint64_t chooseType) { chooseType_ = chooseType; }
    std::uint64_t chooseType() const { return chooseType_; }
    void setChooseHandle(ChooseHandle handle) { chooseHandle_ = std::move(handle); }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    void showAnimation();
    void closeAction();
    void activityAction() { choose(kKindActivity); }
    void voteAction() { choose(kKindVote); }
    void textAction() { choose(kKindBlog); }
    void noticeAction() { choose(kKindNotice); }

    QVImageView* sloganView() const { return sloganView_.get(); }
    QVBtn* closeButton() const { return closeBtn_.get(); }
    // The kind buttons, left to right.
    const std::vector<std::shared_ptr<QVBtn>>& kindButtons() const { return kindButtons_; }

private:
    void choose(std::int64_t kind);
    void addKindButton(const KindButton& button, CGRect frame);
    static void animateKindButton(QVBtn& button, double fadeSeconds);

    std::uint64_t chooseType_ = kMainSet;
    ChooseHandle chooseHandle_;
    std::shared_ptr<QVImageView> sloganView_;
    std::shared_ptr<QVBtn> closeBtn_;
    std::vector<std::shared_ptr<QVBtn>> kindButtons_;
};

}  // namespace quelto
