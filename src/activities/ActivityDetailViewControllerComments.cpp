// The activity page's comment preview (the header with the count, the first three comments, the
// see-more row, the loading area and the texts for no comments and a failed load) and its
// shows strip, whose line steps through the posts made inside the activity every 2.5 s.
//
// Answers change the lists on the main thread, right before the layout pass that reads them.

#include <algorithm>
#include <limits>

#include "BaseUI-Kit/QVBtn.h"
#include "activities/ActivityDetailStyle.h"
#include "activities/ActivityDetailViewController.h"
#include "comments/QVComment.h"
#include "core/NetWorkCore.h"
#include "core/RestCall.h"
#include "feed/QVCommentCellCard.h"
#include "foundation/LocalizedStringTable.h"
#include "home/HomeActivityShowAlertView.h"
#include "media/CircularProgressView.h"
#include "publishing/QVPublishAtom.h"
#include "services/URLQuery.h"
#include "ui/CycleLabel.h"
#include "ui/UILabel.h"
#include "ui/UIScrollView.h"
#include "ui/UITapGestureRecognizer.h"

namespace quelto {

namespace {

using Section = ActivityDetailViewController::Section;
using LoadState = ActivityDetailViewController::LoadState;
using Style = ActivityDetailStyle;

// The setup methods give these heights to placeSection() and also add them to the y they return,
// so changing one here keeps a section's size and the returned position in step.
constexpr double kActivityCommentHeaderHeight = 42;
constexpr double kActivityCommentLoadingHeight = 100;
constexpr double kActivityNoCommentHeight = 100;
constexpr double kActivitySeeMoreHeight = 50;
constexpr double kActivitySeeMoreWidth = 110;
constexpr double kActivityCommentRingSide = 30;
constexpr double kActivityShowStripHeight = 60;
// Sent as the page size of both requests and applied again as the cap in previewPage(). It has to
// stay above kPreviewComments, because the see-more row appears only when more comments are held
// than are shown.
constexpr int kActivityPreviewPageSize = 8;

// The clamp runs on the 64-bit value before the cast, so nothing wraps: -5 becomes 0, and
// 3000000000 becomes 2147483647 instead of a negative count.
std::int32_t previewCommentCount(std::int64_t count) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(count, 0, std::numeric_limits<std::int32_t>::max()));
}

// Both requests append this right after the "?" that ends their path.
std::string previewPageQuery() { return URLQuery{{"page_size", kActivityPreviewPageSize}}.text(); }

// The first page as asked for: a longer answer is cut to the page size.
template <class Item>
std::vector<std::shared_ptr<Item>> previewPage(const std::vector<std::shared_ptr<Item>>& data) {
    std::vector<std::shared_ptr<Item>> kept;
    for (const auto& item : data) {
        // Null items are dropped before they count towards the cap, so ten items with three nulls
        // give seven, in their old order. The layout and cycling code dereferences the kept items
        // without a check and relies on this.
        if (item && kept.size() < static_cast<std::size_t>(kActivityPreviewPageSize)) {
            kept.push_back(item);
        }
    }
    return kept;
}

}  // namespace

// Loading the comments.

void ActivityDetailViewController::refreshComment() {
    refreshState_ = LoadState::Loading;
    // The answer may come after the page is gone, so the callback holds it weakly and then does
    // nothing. Otherwise the state is set before updateUI(), since that layout pass reads it.
    sendGetCommentCommand([weak = weakPage()](bool success) {
        if (const auto page = weak.lock()) {
            page->refreshState_ = success ? LoadState::Loaded : LoadState::Failed;
            page->updateUI();
        }
    });
}

// Each call sends its own request; the last answer to come is what the preview shows.
void ActivityDetailViewController::sendGetCommentCommand(std::function<void(bool)> completion) {
    const std::weak_ptr<ActivityDetailViewController> weak = weakPage();
    RestCall<QVCommentListResponse>{
        .request = {.url = NetWorkCore::urlWithPath("/publish/" + std::to_string(atom_->id) + "/comment/?" + previewPageQuery())},
        .completion =
            [weak, completion = std::move(completion)](const RestCall<QVCommentListResponse>::Result& result) {
                const auto page = weak.lock();
                const bool success = result.success && result.response;
                // A failed answer leaves the count and the comments as they were, which is why
                // commentPreviewHeight() can still measure the earlier ones.
                if (page && success) {
                    // The count is the server's total, while the list holds at most one page: with
                    // 40 comments the header says 40 and the array has 8. An answer without a
                    // count gives 0.
                    page->totalCommentCount_ = previewCommentCount(result.response->count.value_or(0));
                    page->commentsArray_ = previewPage(result.response->data);
                }
                // Called last, because refreshComment()'s callback lays the page out at once from
                // the fields stored above. It runs even when the page is gone, so a callback
                // passed in must check for that itself.
                completion(success);
            },
    }
        .send();
}

// The line and the two labels are built only when placeSection() reports a new section through
// made; later passes reuse them and refresh just the count.
double ActivityDetailViewController::setupActivityCommentHeaderView(double y) {
    bool made = false;
    QVBaseView& header = placeSection(Section::CommentHeader, y, kActivityCommentHeaderHeight, made);
    // Both labels take this one frame, the entry text aligned to its right end. At a width of 375
    // it runs from 8 to 367.
    const CGRect frame = CGRectMake(8, 0, width() - 16, kActivityCommentHeaderHeight);
    if (made) {
        QVUtils::insertSPLine(CGRectMake(0, kActivityCommentHeaderHeight - Style::kHairline, width(), Style::kHairline),
                              Style::kHairlineColor, &header);
        activityCommentCountLable_ = Style::label(frame, UIFont::systemFontOfSize(15), Style::kTextColor, &header);
        const UIFont entryFont = UIFont::systemFontOfSize(14);
        activityCommentLable_ = Style::label(frame, entryFont, Style::kMutedText, &header);
        activityCommentLable_->setTextAlignment(NSTextAlignment::Right);
        // A label ignores touches by default, so without this the tap recognizer added below would
        // not fire.
        activityCommentLable_->setUserInteractionEnabled(true);
        activityCommentLable_->setAttributedText(
            Style::iconText("icon_comment", 3, NSLocalizedString("CHAT_NEW_COMMENT"), entryFont, Style::kMutedText));
        QVUtils::addTapGestureTarget(this, [this](UIGestureRecognizer*) { commentAction(); },
                                     activityCommentLable_.get());
    }
    // Outside the made block, so that a count from a later answer reaches the label that already
    // exists.
    activityCommentCountLable_->setText(NSLocalizedString("CHAT_NEW_COMMENT") + " (" +
                                        std::to_string(totalCommentCount_) + ")");
    return y + kActivityCommentHeaderHeight;
}

double ActivityDetailViewController::setupActivityCommentLoadingView(double y) {
    bool made = false;
    QVBaseView& area = placeSection(Section::CommentLoading, y, kActivityCommentLoadingHeight, made);
    if (made) {
        // Centred both ways: at a width of 375 the ring starts at x 172.5, and its top of 35 is
        // half of the 100 high area less the 30 of the ring. A change to either height needs a new
        // top.
        activityCommentLoadingProgressView_ = std::make_shared<CircularProgressView>(
            CGRectMake((width() - kActivityCommentRingSide) / 2, 35, kActivityCommentRingSide, kActivityCommentRingSide));
        activityCommentLoadingProgressView_->trackTintColor = UIColor::whiteColor();
        activityCommentLoadingProgressView_->progressTintColor = Style::kOrange;
        activityCommentLoadingProgressView_->thicknessRatio = 0.1;
        // A fixed arc length, not a measured progress; nothing updates it while the request runs.
        activityCommentLoadingProgressView_->setProgress(0.8);
        activityCommentLoadingProgressView_->setIndeterminate(true);
        area.addSubview(activityCommentLoadingProgressView_);
    }
    return y + kActivityCommentLoadingHeight;
}

// Has to agree with fillCommentPreview(), which stacks the same comments using the same height
// function and width. Five comments of 80 each give 3 * 80 + 50 = 290; exactly three give 240,
// with no see-more row; none give 100.
double ActivityDetailViewController::commentPreviewHeight() const {
    if (commentsArray_.empty()) {
        return kActivityNoCommentHeight;
    }
    double height = 0;
    const std::size_t shown = std::min(commentsArray_.size(), kPreviewComments);
    for (std::size_t index = 0; index < shown; ++index) {
        height += QVCommentCellCard::computeCommentAtomHeight(*commentsArray_[index], width());
    }
    return commentsArray_.size() > kPreviewComments ? height + kActivitySeeMoreHeight : height;
}

// Emptied at every pass. A failed load keeps the height of the comments held before, under the
// button that tries again.
double ActivityDetailViewController::setupActivityCommentView(double y) {
    const double height = commentPreviewHeight();
    bool made = false;
    QVBaseView& preview = placeSection(Section::CommentPreview, y, height, made);
    // The cards, their heights and the state can all differ from the last pass, so the content is
    // rebuilt. The see-more row is released too, or the member would keep a row that has left the
    // preview.
    preview.cleanSubView();
    activitySeeMoreView_.reset();
    const CGRect whole = CGRectMake(0, 0, width(), height);
    const UIFont font = UIFont::systemFontOfSize(15);
    // Tested before the empty case, so a failed load offers the retry even when earlier comments
    // are still held. The button fills the whole preview, and with no comments held that is 100
    // high.
    if (refreshState_ == LoadState::Failed) {
        auto retry = QVUtils::insertTextBtn(whole, NSLocalizedString("PUBLIC_ATOM_GET_COMMENT_FAIL"), &preview);
        retry->titleLabel()->setFont(font);
        retry->setTitleColor(Style::kDarkGrey, UIControlStateNormal);
        retry->setTitleColor(Style::kLightGrey, UIControlStateHighlighted);
        retry->addTarget(this, &ActivityDetailViewController::refreshComment, UIControlEventTouchUpInside);
    } else if (commentsArray_.empty()) {
        auto none = Style::label(whole, font, Style::kDarkGrey, &preview);
        none->setTextAlignment(NSTextAlignment::Center);
        none->setText(NSLocalizedString("PUBLIC_ATOM_COMMENT_NO_COMMENT"));
    } else {
        fillCommentPreview(preview);
    }
    return y + height;
}

// Each card starts where the one before it ended: heights of 80, 120 and 60 put the cards at 0, 80
// and 200, and the see-more row at 260.
void ActivityDetailViewController::fillCommentPreview(QVBaseView& preview) {
    double top = 0;
    const std::size_t shown = std::min(commentsArray_.size(), kPreviewComments);
    for (std::size_t index = 0; index < shown; ++index) {
        const std::shared_ptr<QVComment>& comment = commentsArray_[index];
        const double height = QVCommentCellCard::computeCommentAtomHeight(*comment, width());
        // A table cell used as a plain subview: no table sizes or recycles it, so its width and
        // frame are set by hand and a new one is made at every pass.
        auto card = std::make_shared<QVCommentCellCard>(UITableViewCellStyle::Subtitle, "QVCommentCellCard");
        card->setBackgroundColor(UIColor::whiteColor());
        card->setTableViewWidth(width());
        card->setFrame(CGRectMake(0, top, width(), height));
        card->setCommentAtom(comment);
        QVUtils::addTapGestureTarget(this, [this](UIGestureRecognizer*) { commentAction(); }, card.get());
        preview.addSubview(card);
        top += height;
    }
    // The same condition as in commentPreviewHeight(). If the two differed, the row would fall
    // outside the preview or leave a gap of 50.
    if (commentsArray_.size() > kPreviewComments) {
        addSeeMoreRow(preview, top);
    }
}

// The button is centred in a row of full width: at 375 it starts at x 132.5. It leads to
// commentAction(), as a tap on a card or on the header's entry does.
void ActivityDetailViewController::addSeeMoreRow(QVBaseView& preview, double y) {
    activitySeeMoreView_ = QVUtils::insertView(CGRectMake(0, y, width(), kActivitySeeMoreHeight), &preview);
    auto more = QVUtils::insertTextBtn(CGRectMake((width() - kActivitySeeMoreWidth) / 2, 0, kActivitySeeMoreWidth, kActivitySeeMoreHeight),
                                       NSLocalizedString("HOME_PAGE_CLICK_TO_SEE_MORE"), activitySeeMoreView_.get());
    more->titleLabel()->setFont(UIFont::systemFontOfSize(14));
    more->setTitleColor(Style::kDarkGrey, UIControlStateNormal);
    more->setTitleColor(UIColor::fromRGB(102, 102, 102), UIControlStateHighlighted);
    more->setUniqueImage(Style::picture("home_more", CGSizeMake(16, 16)));
    more->setImageWidth(16);
    more->setImageHeight(16);
    more->setLeftTextRightImage();
    more->addTarget(this, &ActivityDetailViewController::commentAction, UIControlEventTouchUpInside);
}

// The shows.

// A second load is not started while one runs; either outcome starts the cycling afresh.
void ActivityDetailViewController::refreshActivityShow() {
    if (refreshShowState_ == LoadState::Loading) {
        return;
    }
    refreshShowState_ = LoadState::Loading;
    sendGetActivityShowCommand([weak = weakPage()](bool success) {
        if (const auto page = weak.lock()) {
            page->refreshShowState_ = success ? LoadState::Loaded : LoadState::Failed;
            // After a failure the shows held before stay in the array, so the cycling goes on with
            // them.
            page->startShowAnimation();
        }
    });
}

// Works like sendGetCommentCommand(): the list is replaced only on success, and completion runs
// last so that the cycling it starts reads the new shows.
void ActivityDetailViewController::sendGetActivityShowCommand(std::function<void(bool)> completion) {
    const std::weak_ptr<ActivityDetailViewController> weak = weakPage();
    RestCall<QVPublishAtomListResponse>{
        .request = {.url = NetWorkCore::urlWithPath("/activity/" + std::to_string(atom_->id) + "/related/?" +
                                                    previewPageQuery())},
        .completion =
            [weak, completion = std::move(completion)](const RestCall<QVPublishAtomListResponse>::Result& result) {
                const auto page = weak.lock();
                const bool success = result.success && result.response;
                if (page && success) {
                    page->showsArray_ = previewPage(result.response->data);
                }
                completion(success);
            },
    }
        .send();
}

// The strip shows even without shows; its line then stays empty.
double ActivityDetailViewController::setupActivityShowView(double y) {
    bool made = false;
    QVBaseView& strip = placeSection(Section::Shows, y, kActivityShowStripHeight, made);
    if (made) {
        QVUtils::insertTopLayerToView(&strip, Style::kHairline, Style::kHairlineColor);
        makeLeadingRow(strip, "activity_detail_show", "ACTIVITY_SHOW_TITLE",
                       &ActivityDetailViewController::activityShowAction);
        // The 147 is the 128 to the left of the line plus 19 kept free on its right: at a width of
        // 375 the line is 228 wide and ends at 356.
        const double lineWidth = width() - 147;
        activityShowLable_ = std::make_shared<CycleLabel>(CGRectMake(128, 21, lineWidth, 18));
        activityShowLable_->setTransitionDuration(0.3);
        activityShowLable_->setFont(UIFont::systemFontOfSize(15));
        activityShowLable_->setTextColor(Style::kDarkGrey);
        activityShowLable_->setTextAlignment(NSTextAlignment::Right);
        strip.addSubview(activityShowLable_);
        // The lines are seen only inside their band while they slide.
        for (const double maskTop : {3.0, 39.0}) {
            // The line's band runs from 21 to 39, and the masks cover 3 to 21 and 39 to 57, flush
            // with it. They are added after the line so that they lie over it; moving or resizing
            // the line means moving them too.
            auto mask = QVUtils::insertLabel(CGRectMake(128, maskTop, lineWidth, 18), "", &strip);
            mask->setBackgroundColor(UIColor::whiteColor());
        }
        // Shows that came before the strip was made show their current line at once, not at
        // the cycle's next step.
        if (!showsArray_.empty()) {
            const auto count = static_cast<std::int64_t>(showsArray_.size());
            activityShowLable_->setText(
                HomeActivityShowAlertView::lineFor(*showsArray_[static_cast<std::size_t>(curShowIndex_ % count)]));
        }
    }
    return y + kActivityShowStripHeight;
}

// The cycling: a step now, then one every 2.5 s, from the beginning of the period.
void ActivityDetailViewController::startShowAnimation() {
    // Without this, a reload would leave the earlier timer running beside the new one, and the
    // line would step twice per interval.
    stopShowAnimation();
    // The timer repeats, so it holds the page weakly and does not keep it alive.
    showTimer_ = Timer::scheduled(kShowInterval, true, [weak = weakPage()] {
        if (const auto page = weak.lock()) {
            page->showAction();
        }
    });
    showTimer_->fire();
}

// Does nothing when no timer is set, as on the first call from startShowAnimation().
void ActivityDetailViewController::stopShowAnimation() {
    if (showTimer_) {
        showTimer_->invalidate();
        showTimer_.reset();
    }
}

// The count goes on across reloads, so the first line after the first load is the second show.
void ActivityDetailViewController::showAction() {
    // Keeps the modulo below from dividing by zero. The index does not move while there are no
    // shows, though the timer goes on ticking.
    if (showsArray_.empty()) {
        return;
    }
    ++curShowIndex_;
    // The index only rises here, so the modulo wraps it and also fits it to a list that a reload
    // made shorter: with 8 shows, index 8 gives show 0, and with 3 shows it gives show 2.
    const auto count = static_cast<std::int64_t>(showsArray_.size());
    updateActivityShowLable(*showsArray_[static_cast<std::size_t>(curShowIndex_ % count)]);
}

void ActivityDetailViewController::updateActivityShowLable(const QVPublishAtom& show) {
    // The timer can run before the strip is first laid out. The step is then not drawn, but the
    // index has moved on, and setupActivityShowView() starts from it.
    if (activityShowLable_) {
        activityShowLable_->animateWithText(HomeActivityShowAlertView::lineFor(show));
    }
}

}  // namespace quelto
