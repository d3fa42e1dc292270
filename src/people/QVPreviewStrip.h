#pragma once
// The strip along the foot of a picker that previews what is chosen: one round avatar per
// chosen record, in the order of choice, 10 pt apart. Avatars already there slide to their
// places (0.1 s), a newly chosen record's fades in (0.2 s) and the strip scrolls to its end; a
// tap on an avatar is handed to the owner with its record. Avatars are found by the record
// they show, never by a view tag (ids are 64-bit). The strip is hidden while nothing is
// chosen. The owning screen keeps it as a member; main thread only.

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "core/QVUtils.h"
#include "ui/UIScrollView.h"
#include "ui/UITapGestureRecognizer.h"
#include "ui/UIView.h"

namespace quelto {

template <class Record>
class QVPreviewStrip {
public:
    static constexpr double kHeight = 52;
    static constexpr double kGap = 10;
    static constexpr double kAvatarInset = 6;
    static constexpr double kAvatarSide = kHeight - 2 * kAvatarInset;
    static constexpr double kSlideSeconds = 0.1;
    static constexpr double kFadeInSeconds = 0.2;

    // Makes the avatar of a record at a frame, named for the screen reader by the record's name.
    using MakeAvatar = std::function<std::shared_ptr<UIView>(Record& record, CGRect frame)>;
    using TapHandle = std::function<void(const std::shared_ptr<Record>& record)>;

    QVPreviewStrip(MakeAvatar makeAvatar, TapHandle tapHandle)
        : makeAvatar_(std::move(makeAvatar)), tapHandle_(std::move(tapHandle)) {}
    QVPreviewStrip(const QVPreviewStrip&) = delete;
    QVPreviewStrip& operator=(const QVPreviewStrip&) = delete;

    // The white strip, hidden, along the foot of `parent`.
    void insert(UIView* parent) {
        const CGSize size = parent->frame().size;
        scrollView_ = std::make_shared<UIScrollView>(CGRectMake(0, size.height - kHeight, size.width, kHeight));
        scrollView_->setBackgroundColor(UIColor::whiteColor());
        scrollView_->setShowsHorizontalScrollIndicator(false);
        scrollView_->layer().borderWidth = 0.5;
        scrollView_->layer().borderColor = UIColor::lightGrayColor();
        scrollView_->setHidden(true);
        parent->addSubview(scrollView_);
    }

    UIScrollView* scrollView() const { return scrollView_.get(); }

    // The avatar of a record on show, or null.
    UIView* avatarOf(const Record& record) const {
        const auto found = std::find_if(avatars_.begin(), avatars_.end(),
                                        [&](const Avatar& avatar) { return avatar.record.get() == &record; });
        return found == avatars_.end() ? nullptr : found->view.get();
    }

    // Avatar i sits at x = 10 + i * (side + 10): one per chosen record, in order.
    void layout(const std::vector<std::shared_ptr<Record>>& chosen) {
        bool added = false;
        for (std::size_t index = 0; index < chosen.size(); ++index) {
            const double i = static_cast<double>(index);
            const CGRect frame = CGRectMake(kGap + i * (kAvatarSide + kGap), kAvatarInset, kAvatarSide, kAvatarSide);
            if (UIView* avatar = avatarOf(*chosen[index])) {
                UIView::animateWithDuration(kSlideSeconds, [avatar, frame] { avatar->setFrame(frame); });
                continue;
            }
            addAvatar(chosen[index], frame);
            added = true;
        }
        const auto count = static_cast<double>(chosen.size());
        const double contentWidth = (count + 2) * kGap + count * kAvatarSide;
        scrollView_->setContentSize(CGSizeMake(contentWidth, kHeight));
        if (added) {
            const double x = contentWidth - scrollView_->frame().size.width;
            scrollView_->setContentOffsetAnimated(CGPointMake(std::max(0.0, x), 0), true);
        }
        scrollView_->setHidden(chosen.empty());
    }

    // Takes the record's avatar away; the next layout closes the gap.
    void remove(const Record& record) {
        const auto found = std::find_if(avatars_.begin(), avatars_.end(),
                                        [&](const Avatar& avatar) { return avatar.record.get() == &record; });
        if (found != avatars_.end()) {
            found->view->removeFromSuperview();
            avatars_.erase(found);
        }
    }

private:
    struct Avatar {
        std::shared_ptr<Record> record;
        std::shared_ptr<UIView> view;
    };

    void addAvatar(const std::shared_ptr<Record>& record, CGRect frame) {
        std::shared_ptr<UIView> avatar = makeAvatar_(*record, frame);
        QVUtils::addTapGestureTarget(
            this,
            [this, record](UIGestureRecognizer*) {
                if (tapHandle_) {
                    tapHandle_(record);
                }
            },
            avatar.get());
        avatar->setAlpha(0);
        scrollView_->addSubview(avatar);
        UIView::animateWithDuration(kFadeInSeconds, [shown = avatar.get()] { shown->setAlpha(1); });
        avatars_.push_back({record, std::move(avatar)});
    }

    MakeAvatar makeAvatar_;
    TapHandle tapHandle_;
    std::shared_ptr<UIScrollView> scrollView_;
    std::vector<Avatar> avatars_;
};

}  // namespace quelto
