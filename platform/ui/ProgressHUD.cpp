#include "ui/ProgressHUD.h"

#include <chrono>

#include "foundation/DispatchQueue.h"

namespace quelto {

ProgressHUD::ProgressHUD(CGRect frame) : UIView(frame) { setHidden(true); }

ProgressHUD::~ProgressHUD() = default;

std::shared_ptr<ProgressHUD> ProgressHUD::showHUDAddedTo(UIView* view, bool animated) {
    auto hud = std::make_shared<ProgressHUD>(view ? view->bounds() : CGRectZero);
    if (view) {
        view->addSubview(hud);
    }
    hud->show(animated);
    return hud;
}

ProgressHUD* ProgressHUD::HUDForView(UIView* view) {
    if (!view) {
        return nullptr;
    }
    const auto& subviews = view->subviews();
    for (auto it = subviews.rbegin(); it != subviews.rend(); ++it) {
        if (auto* hud = dynamic_cast<ProgressHUD*>(it->get())) {
            return hud;
        }
    }
    return nullptr;
}

bool ProgressHUD::hideHUDForView(UIView* view, bool animated) {
    ProgressHUD* hud = HUDForView(view);
    if (hud) {
        hud->removeFromSuperViewOnHide = true;
        hud->hide(animated);
    }
    return hud != nullptr;
}

void ProgressHUD::setCustomView(std::shared_ptr<UIView> view) {
    if (customView_) {
        customView_->removeFromSuperview();
    }
    customView_ = std::move(view);
    if (customView_) {
        addSubview(customView_);
    }
}

void ProgressHUD::show(bool /*animated*/) {
    shown_ = true;
    setHidden(false);
}

void ProgressHUD::hide(bool /*animated*/) {
    hideTimer_.reset();
    shown_ = false;
    setHidden(true);
    if (removeFromSuperViewOnHide) {
        removeFromSuperview();
    }
}

void ProgressHUD::hide(bool animated, double afterDelay) {
    const auto wait = std::chrono::duration_cast<Duration>(std::chrono::duration<double>(afterDelay));
    hideTimer_ = Timer::scheduled(wait, false, [this, animated] { hide(animated); });
}

void ProgressHUD::showWhileExecuting(std::function<void()> block, bool animated, std::function<void()> completion) {
    show(animated);
    std::weak_ptr<UIView> weakSelf = weak_from_this();
    DispatchQueue::global().async([block = std::move(block), weakSelf, animated, completion = std::move(completion)] {
        if (block) {
            block();
        }
        DispatchQueue::main().async([weakSelf, animated, completion] {
            if (auto self = std::static_pointer_cast<ProgressHUD>(weakSelf.lock())) {
                self->hide(animated);
            }
            if (completion) {
                completion();
            }
        });
    });
}

}  // namespace quelto
