// QVVoteCard: heights, the open state, ticking and the vote request.
#include "feed/QVVoteCard.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "BaseUI-Kit/QVBtn.h"
#include "core/IOS8601.h"
#include "core/QVUtils.h"
#include "feed/QVCardCount.h"
#include "feed/QVCardPictures.h"
#include "feed/QVCardRequest.h"
#include "feed/QVCardText.h"
#include "feed/QVImageCard.h"
#include "feed/QVImageOptionView.h"
#include "foundation/AppContext.h"
#include "foundation/DispatchQueue.h"
#include "foundation/NotificationCenter.h"
#include "publishing/QVPublishAtom.h"
#include "publishing/QVPublishAtomManger.h"
#include "publishing/QVVoteOption.h"
#include "ui/UIButton.h"
#include "ui/UIImage.h"

namespace quelto {

namespace {

// Left of a row's text: icon at 10, 16 wide, 3 of gap; and 10 on the right.
constexpr double kVoteTextInset = 39;
// A closed text option is measured this much narrower than the card.
constexpr double kVoteClosedOptionInset = 48;
// Each closed text option's bar and count row.
constexpr double kVoteResultRowHeight = 26;
// Below the last closed option.
constexpr double kVoteResultsBottom = 18;
// A picture tile is half the card wide and 712/516 of that high.
constexpr double kVoteTileAspect = 712.0 / 516.0;

UIFont voteTitleFont() {
    return UIFont::boldSystemFontOfSize(15);
}
// The description is measured in this font too, so a change here alters both the option rows and
// the description's height.
UIFont voteOptionFont() {
    return UIFont::systemFontOfSize(14);
}

// A choice that hasn't been set reads as not ticked.
bool isVoteOptionTicked(const QVVoteOption& option) {
    return option.choosed.get().value_or(false);
}

// The server's answer took these options' votes: each counts one more, and the vote closes.
void recordVoteSucceed(const std::shared_ptr<QVPublishAtom>& post,
                       const std::vector<std::int64_t>& votedIDs) {
    for (const auto& option : QVVoteCard::voteOptions(*post)) {
        // Matched by id, so an option without one gets no vote counted.
        if (option && option->id && std::ranges::find(votedIDs, *option->id) != votedIDs.end()) {
            option->count = QVCardCount::raised(option->count);
        }
    }
    // Set after the counts are raised: whoever redraws on `voted` then finds the new numbers. The
    // notification follows last, when the post is complete.
    post->voted.set(true);
    NotificationCenter::defaultCenter().post(QVPublishAtomManger::kPublishAtomUpdateNotification,
                                             post);
}

QVCardRequest::Toasts voteToasts() {
    return {.succeed = "PUBLIC_VOTE_SUCCEED",
            .refusals = {{1000004, "PUBLIC_VOTE_TERMINAL_REPEAT"},
                         {2100003, "PUBLIC_VOTE_DEADLINE"},
                         {2100001, "PUBLIC_ALREADY_VOTED"}},
            .notExist = "PUBLIC_VOTE_NOT_EXIST",
            .failed = "PUBLIC_VOTE_FAILED"};
}

}  // namespace

QVVoteCard::QVVoteCard(CGRect frame) : QVBaseCard(frame) {}

const std::vector<std::shared_ptr<QVVoteOption>>& QVVoteCard::voteOptions(
    const QVPublishAtom& post) {
    // One shared empty list lets the method return a reference even for a post without options.
    // For other posts the reference points into the post and is good only as long as the post
    // keeps that list.
    static const std::vector<std::shared_ptr<QVVoteOption>> none;
    return post.options ? *post.options : none;
}

QVVoteCard::~QVVoteCard() = default;

// A vote already given closes the post for this user before the deadline, and a post without an
// end time counts as closed. The result depends on the clock and can change between two calls, so
// code that needs one consistent answer should ask once and keep it.
bool QVVoteCard::isVoteOpen(const QVPublishAtom& post) {
    if (post.voted.get().value_or(false) || !post.end_time) {
        return false;
    }
    // Compared as text, the way the server's times sort: the deadline's own second is past.
    return *post.end_time > IOS8601::toIOS8601String(AppContext::current().clock().now());
}

// The inset is 10 + 16 + 3 for the icon's side and 10 on the right, so a card 320 wide wraps its
// title at 281. The post's own layout store is handed over with the text, here and in the other
// text measures.
CGSize QVVoteCard::getTitleHeight(const QVPublishAtom& post, double maxWidth, bool /*lineLimit*/) {
    return QVCardText::rowSize(post.title.value_or(""), voteTitleFont(), maxWidth - kVoteTextInset,
                               QVCardText::kUnlimitedLines, post.textLayouts());
}

CGSize QVVoteCard::getDescriptionHeight(const QVPublishAtom& post, double maxWidth,
                                        bool /*lineLimit*/) {
    return QVCardText::fittedRowSize(post.text_content.value_or(""), voteOptionFont(),
                                     maxWidth - kVoteTextInset, post.textLayouts());
}

CGSize QVVoteCard::getImageDescriptionHeight(const QVPublishAtom& post, double maxWidth,
                                             bool /*lineLimit*/) {
    return CGSizeMake(maxWidth, QVCardPictures::rowHeight(post, maxWidth));
}

CGSize QVVoteCard::getOptionHeight(const QVVoteOption& option, CGSize maxSize, bool /*lineLimit*/,
                                   TextLayoutMemo& kept) {
    const CGSize name = QVCardText::textSize(option.name.value_or(""), voteOptionFont(),
                                             maxSize.width, QVCardText::kUnlimitedLines, kept);
    // The padding is added to the height alone; the width is that of the bare name.
    return CGSizeMake(name.width, name.height + QVCardText::kRowPadding);
}

std::size_t QVVoteCard::imageVoteOptionRow(std::size_t optionCount) {
    // Two tiles share a row and an odd one takes a row of its own: 3 options give 2 rows, 4 give
    // 2, 5 give 3 and none gives 0.
    return (optionCount + 1) / 2;
}

double QVVoteCard::imageOptionHeight(double width) {
    // On a card 320 wide a tile is 160 wide and about 220.8 high.
    return width * 0.5 * kVoteTileAspect;
}

std::vector<double> QVVoteCard::optionNameHeights(const QVPublishAtom& post, double nameWidth) {
    std::vector<double> heights;
    for (const auto& option : voteOptions(post)) {
        // Empty entries are left out, so the heights can be fewer than the options and a position
        // in this list isn't an option's index.
        if (option) {
            heights.push_back(getOptionHeight(*option, CGSizeMake(nameWidth, CGFLOAT_MAX), false,
                                              post.textLayouts())
                                  .height);
        }
    }
    return heights;
}

// An open vote has just its names, then the block with the vote button; a closed one has a result
// row under each name. Names of 30 and 40 give 30 + 26 + 40 + 26 + 18 = 140 when closed, and 70
// plus kVoteBlockHeight when open.
double QVVoteCard::textOptionsHeight(const std::vector<double>& nameHeights, bool open) {
    double height = 0;
    for (const double name : nameHeights) {
        height += name;
        height += open ? 0 : kVoteResultRowHeight;
    }
    return height + (open ? kVoteBlockHeight : kVoteResultsBottom);
}

CGSize QVVoteCard::getVoteOptionsHeight(const QVPublishAtom& post, double maxWidth,
                                        bool /*lineLimit*/) {
    // Asked once and used for both the wrapping width and the rows. If the deadline passed between
    // two questions, names wrapped for an open vote would be added up as a closed one.
    const bool open = isVoteOpen(post);
    double height = 0;
    // Tiles are counted from the full list, empty entries included, while text rows skip those.
    // Three options on a closed card 320 wide give two rows of about 220.8, less 6, so about
    // 435.6.
    if (post.isImageVote()) {
        const double tiles = static_cast<double>(imageVoteOptionRow(voteOptions(post).size())) *
                             imageOptionHeight(maxWidth);
        // A closed picture vote is measured 6 short of its tiles.
        height = open ? tiles + kVoteBlockHeight : tiles - 6;
    } else {
        const double nameWidth = maxWidth - (open ? kOpenOptionNameInset : kVoteClosedOptionInset);
        height = textOptionsHeight(optionNameHeights(post, nameWidth), open);
    }
    return CGSizeMake(maxWidth - 40, height);
}

double QVVoteCard::getCardHeight(const QVPublishAtom& post, double maxWidth, bool lineLimit) {
    return getTitleHeight(post, maxWidth, lineLimit).height +
           getDescriptionHeight(post, maxWidth, lineLimit).height +
           getImageDescriptionHeight(post, maxWidth, lineLimit).height +
           getVoteOptionsHeight(post, maxWidth, lineLimit).height;
}

// Looks for the same object, not an equal id, so a copy of an option isn't found. An option that
// isn't in the post gives the number of options, one past the last index, which a caller must test
// before using it.
std::size_t QVVoteCard::optionIndex(const QVPublishAtom& post, const QVVoteOption& option) {
    const auto& options = QVVoteCard::voteOptions(post);
    const auto found =
        std::ranges::find_if(options, [&](const auto& each) { return each.get() == &option; });
    return static_cast<std::size_t>(found - options.begin());
}

// Measured against the option with the highest count, not against the sum of votes: with counts 10
// and 4 the bars are 1.0 and 0.4. A highest count of zero gives 0 and avoids the division, and the
// cap keeps a bar inside its row should the shown count be above the highest.
double QVVoteCard::resultRatio(const QVPublishAtom& post, const QVVoteOption& option) {
    const std::int64_t most = post.getMaxVoteCount();
    if (most <= 0) {
        return 0;
    }
    return std::min(
        1.0, static_cast<double>(QVCardCount::shown(option.count)) / static_cast<double>(most));
}

std::string QVVoteCard::getCopyLableString() const {
    return atom_ ? atom_->text_content.value_or("") : std::string();
}

UIView* QVVoteCard::optionControl(const QVVoteOption& option) const {
    const auto found = optionControls_.find(&option);
    // The entry holds its control weakly, and the lock taken here ends with the statement. The
    // plain pointer is good for immediate use while the view tree keeps the control, and mustn't
    // be stored.
    return found == optionControls_.end() ? nullptr : found->second.control.lock().get();
}

void QVVoteCard::keepControl(const std::shared_ptr<QVVoteOption>& option,
                             const std::shared_ptr<UIView>& control) {
    // A tag holds an int; an id too large for one leaves the control untagged.
    const bool fits = option->id && *option->id >= 0 &&
                      *option->id <= std::numeric_limits<int>::max() - kOptionTagBase;
    control->setTag(fits ? static_cast<int>(*option->id + kOptionTagBase) : 0);
    // Keyed by the option's address, so a control made later for the same option replaces the
    // earlier one.
    optionControls_[option.get()] = OptionControl{option, control};
}

void QVVoteCard::updateCheckState(UIButton& button, const QVVoteOption& option) {
    const bool ticked = isVoteOptionTicked(option);
    button.setImage(UIImage::imageNamed(ticked ? "check_icon_select" : "check_icon_default"), UIControlStateNormal);
    button.setAccessibilityTraits(UIAccessibilityTraitsOfTick(ticked));
}

void QVVoteCard::refreshTick(const QVVoteOption& option) {
    UIView* control = optionControl(option);
    // A picture option has a tile and a text option a button. An option whose control is unknown
    // or gone yields null, which fails both casts, so nothing is drawn.
    if (auto* tile = dynamic_cast<QVImageOptionView*>(control)) {
        tile->updateCheck();
    } else if (auto* button = dynamic_cast<UIButton*>(control)) {
        updateCheckState(*button, option);
    }
}

void QVVoteCard::untickOthers(const QVVoteOption& kept) {
    if (!atom_) {
        return;
    }
    for (const auto& option : QVVoteCard::voteOptions(*atom_)) {
        if (option && option.get() != &kept && isVoteOptionTicked(*option)) {
            // The value is changed before the redraw, which reads it back. Options that weren't
            // ticked are left alone, so their observers aren't woken for nothing.
            option->choosed.set(false);
            refreshTick(*option);
        }
    }
}

// A tap on the ticked option unticks it and leaves none chosen. A tap on another ticks that one
// first and then clears the rest: with A ticked, tapping B sets B and then unsets A, so one choice
// at most remains.
void QVVoteCard::checkAction(const std::shared_ptr<QVVoteOption>& option) {
    const bool ticked = !isVoteOptionTicked(*option);
    option->choosed.set(ticked);
    refreshTick(*option);
    if (ticked) {
        untickOthers(*option);
    }
}

// Unlike checkAction this doesn't flip the option: it expects `choosed` to hold the new state
// already, and just clears the others when that state is ticked.
void QVVoteCard::imageCheckAction(const std::shared_ptr<QVVoteOption>& option) {
    if (isVoteOptionTicked(*option)) {
        untickOthers(*option);
    }
}

// The card must hold a post and be owned by a shared_ptr. The old observations go first, so that
// the options of an earlier vote no longer reach this card.
void QVVoteCard::setupKVOForOptions() {
    cleanKVO();
    std::weak_ptr<QVVoteCard> weakCard = std::static_pointer_cast<QVVoteCard>(shared_from_this());
    const auto& options = QVVoteCard::voteOptions(*atom_);
    // The index doubles as the observer's place, and empty entries are skipped without closing the
    // gap, so that refreshTickAt finds the same option by it.
    for (std::size_t index = 0; index < options.size(); ++index) {
        if (!options[index]) {
            continue;
        }
        // A tick may come from the image browser, or from any thread: shown on the main queue,
        // on the option at the same place of the vote the card shows then (the observer is
        // kept from vote to vote).
        kvoController().follow(index, options[index]->choosed, [weakCard, index] {
            return [weakCard, index](const std::optional<bool>&) {
                DispatchQueue::main().async([weakCard, index] {
                    const auto card = weakCard.lock();
                    if (card && card->atom_) {
                        card->refreshTickAt(index);
                    }
                });
            };
        });
    }
}

void QVVoteCard::refreshTickAt(std::size_t index) {
    const auto& options = QVVoteCard::voteOptions(*atom_);
    // The vote shown by the time this runs may have fewer options than the one that sent the
    // change, so the index is tested again. The caller has made sure that there is a post.
    if (index < options.size() && options[index]) {
        refreshTick(*options[index]);
    }
}

std::vector<std::int64_t> QVVoteCard::tickedOptionIDs() const {
    std::vector<std::int64_t> ids;
    for (const auto& option : QVVoteCard::voteOptions(*atom_)) {
        // An option without an id can't be named in the request, so it is left out even when
        // ticked. If it was the one choice, the list is empty and voteAction sends nothing.
        if (option && option->id && isVoteOptionTicked(*option)) {
            ids.push_back(*option->id);
        }
    }
    return ids;
}

void QVVoteCard::voteAction() {
    if (!atom_ || atom_->voted.get().value_or(false)) {
        return;
    }
    if (!QVUtils::checkNetWorkEnable(true)) {
        return;
    }
    // The ids are fixed at the tap and used for both the request and the recording, so a tick
    // changed while waiting doesn't move the counted vote to another option.
    const std::vector<std::int64_t> ids = tickedOptionIDs();
    if (ids.empty() || !voteBtn_ || !contentView_) {
        return;
    }
    // The callbacks hold this post rather than the card, so the answer is recorded on the vote
    // that was sent, even if the card shows another by then.
    const std::shared_ptr<QVPublishAtom> post = atom_;
    QVCardRequest{
        .path = "/vote/" + std::to_string(post->id) + "/vote/",
        .body = {{"options", ids}},
        .overlay = {.textKey = "PUBLIC_VOTE_ING",
                    .background = kVoteButtonColor,
                    .cornerRadius = std::nullopt},
        .toasts = voteToasts(),
        .onSuccess = [post, ids] { recordVoteSucceed(post, ids); },
        // Observers of `voted` (the feed cell) hear the refusal too.
        .onRefusal = [post] { post->voted.set(post->voted.get()); },
    }
        .send(*contentView_, *voteBtn_);
}

}  // namespace quelto
