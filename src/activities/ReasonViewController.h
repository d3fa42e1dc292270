#pragma once
// The sheet that asks for a short written reason, then sends it: reporting a post (kind 0),
// cancelling an activity as its author (1), quitting an activity (2). It lies over the opener's
// whole view: a dimmed backdrop and a white panel that springs up from below with a title bar,
// a text area with a grey tip, and Cancel and OK. After a success it shows the outcome, closes
// by itself 1.5 s later and runs the opener's dismiss handle, which removes the sheet; it never
// removes itself. A refusal leaves the sheet and its text for another try.
//
// The reason is at most 240 UTF-16 units (36 for a quit); a blank one shakes the text area and
// sends nothing, and a quit is refused without a request once the activity has started. The
// success changes the opener's own activity (cancelled; or no longer joined, one member
// fewer), also when the sheet went meanwhile, since the server took it. Main thread only.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "BaseUI-Kit/QVBaseView.h"
#include "ui/UITextViewDelegate.h"

namespace quelto {

class ProgressHUD;
class QVBtn;
class QVPublishAtom;
class UILabel;
class UITextView;

class ReasonViewController : public QVBaseView, public UITextViewDelegate {
public:
    static constexpr std::uint64_t kReport = 0;
    static constexpr std::uint64_t kCancel = 1;
    static constexpr std::uint64_t kQuit = 2;

    static constexpr double kPanelHeight = 240;
    static constexpr double kPanelTop = 120;
    static constexpr double kCloseSeconds = 1.5;

    explicit ReasonViewController(CGRect frame);

    // What an opener does: a sheet of `kind` about `atom` over the whole of `host`, built, with
    // `dismissed` as its dismiss handle.
    static std::shared_ptr<ReasonViewController> showOver(UIView& host, std::uint64_t kind,
                                                          std::shared_ptr<QVPublishAtom> atom,
                                                          std::function<void()> dismissed);

    std::uint64_t resonType() const { return resonType_; }
    void setResonType(std::uint64_t kind) { resonType_ = kind; }
    const std::shared_ptr<QVPublishAtom>& atom() const { return atom_; }
    void setAtom(std::shared_ptr<QVPublishAtom> atom) { atom_ = std::move(atom); }
    void setDismissHandle(std::function<void()> handle) { dismissHandle_ = std::move(handle); }

    // Builds the sheet and springs the panel up.
    void setupUI();
    // Closes: the panel slides down, then the dismiss handle runs.
    void cancelAction();
    // Checks the reason and sends it.
    void saveAction();
    // The outcome in place of the form; closes 1.5 s later.
    void showReportSuccedUI(bool quit);
    // A tap on the backdrop does nothing.
    void tapAction() {}

    // The kind's texts, localised; empty for any other kind.
    std::string getTitle() const;
    std::string getDescription() const;
    std::string getOperationSucceedTitle() const;
    std::string getOperationSucceedTip() const;
    // The longest reason of a kind in UTF-16 units; none for any other kind.
    static std::optional<std::size_t> maxLength(std::uint64_t kind);

    bool textViewShouldChangeTextInRangeReplacementText(UITextView* textView, NSRange range,
                                                        const std::string& text) override;
    void textViewDidChange(UITextView* textView) override;
    void textViewDidBeginEditing(UITextView* textView) override;
    void textViewDidEndEditing(UITextView* textView) override;

    QVBaseView* containView() const { return containView_.get(); }
    UILabel* titleLable() const { return titleLable_.get(); }
    UITextView* descriptionView() const { return descriptionView_.get(); }
    UILabel* placeHolderLable() const { return placeHolderLable_.get(); }
    QVBtn* cancelBtn() const { return cancelBtn_.get(); }
    QVBtn* OKBtn() const { return OKBtn_.get(); }
    // The waiting indicator over the panel while the reason is on its way.
    ProgressHUD* waitingIndicator() const { return hud_.get(); }

private:
    struct Kind;
    static const Kind* kindOf(std::uint64_t kind);

    void buildButtons(double panelWidth);
    void showAnimation();
    void showCancelAnimation();
    void movePanelTop(double top);
    // The kind's operations.
    void reportAction();
    void cancelActivityAction();
    void unEnrollActivityAction();
    void sendReason(const Kind& kind);
    void answered(bool success, bool reportGone);
    static void applySuccess(std::uint64_t kind, QVPublishAtom& activity);
    void hideWaitingIndicator();

    std::uint64_t resonType_ = kReport;
    std::shared_ptr<QVPublishAtom> atom_;
    std::function<void()> dismissHandle_;
    bool dismissed_ = false;

    std::shared_ptr<QVBaseView> bgView_;
    std::shared_ptr<QVBaseView> containView_;
    std::shared_ptr<UILabel> titleLable_;
    std::shared_ptr<UITextView> descriptionView_;
    std::shared_ptr<UILabel> placeHolderLable_;
    std::shared_ptr<UILabel> cancelLable_;
    std::shared_ptr<QVBtn> cancelBtn_;
    std::shared_ptr<UILabel> OKLable_;
    std::shared_ptr<QVBtn> OKBtn_;
    std::shared_ptr<ProgressHUD> hud_;
};

}  // namespace quelto
