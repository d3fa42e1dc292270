// The home tab's page: the area cards stacked in their fixed order, the guide panel under them
// and the page's scrolling height.

#include <algorithm>
#include <variant>

#include "BaseUI-Kit/QVBaseView.h"
#include "BaseUI-Kit/QVColors.h"
#include "core/AnalyticsManager.h"
#include "core/QVGuideManager.h"
#include "core/QVUtils.h"
#include "foundation/LocalizedStringTable.h"
#include "home/HomeActivityAlertView.h"
#include "home/HomeActivityFriendJoinedView.h"
#include "home/HomeActivityShowAlertView.h"
#include "home/HomeCardColors.h"
#include "home/HomeGuessLikeActivityView.h"
#include "home/HomePageManager.h"
#include "home/HomePageViewController.h"
#include "home/QVHomePageData.h"
#include "home/QVHotView.h"
#include "ui/NSTextAttachment.h"
#include "ui/UIImage.h"
#include "ui/UIImageView.h"

namespace quelto {

namespace {

constexpr double kGuideLabelHeight = 23;
constexpr double kGuideArrowWidth = 15;
constexpr double kGuideArrowHeight = 40;
constexpr double kGuidePictureWidth = 200;
constexpr double kGuidePictureHeight = 150;
constexpr double kGuideGoSide = 24;
// refreshViewFrame adds this to the end of the cards or the panel when it works out the scrolling
// height.
constexpr double kContentFoot = 16;
constexpr UIColor kGuideTextGrey = UIColor::fromRGB(178, 178, 178);
// The order matters: setupGuideView fills its counts by index from this table, and guideFor reads
// index 1, 2 and 4 as about to start, shows and guess you like.
constexpr std::uint32_t kAreaFlags[] = {QVHomePageData::kHotArea, QVHomePageData::kAboutToStartArea,
                                        QVHomePageData::kActivityShowArea, QVHomePageData::kFriendJoinedArea,
                                        QVHomePageData::kGuessYouLikeArea};

// The posts of an area.
std::vector<std::shared_ptr<QVPublishAtom>> areaPosts(std::uint32_t area) {
    std::vector<std::shared_ptr<QVPublishAtom>> posts;
    // value_or hands back a vector of its own, which the loop keeps alive to its end; an area
    // without data loops zero times.
    for (const auto& item : HomePageManager::sharedInstance().getAreaData(area).value_or(
             std::vector<HomePageManager::AreaItem>{})) {
        // An item of another kind or a null post is left out, so the cards can use each post
        // without a check. areaCount counts the items without this filter.
        if (const auto* post = std::get_if<std::shared_ptr<QVPublishAtom>>(&item); post && *post) {
            posts.push_back(*post);
        }
    }
    return posts;
}

// The banner's counterpart of areaPosts: it keeps the non-null hot items in their order and gives
// an empty list when the area has no data.
std::vector<std::shared_ptr<QVHomePageHotActivity>> bannerItems() {
    std::vector<std::shared_ptr<QVHomePageHotActivity>> items;
    for (const auto& item : HomePageManager::sharedInstance().getAreaData(QVHomePageData::kHotArea).value_or(
             std::vector<HomePageManager::AreaItem>{})) {
        if (const auto* hot = std::get_if<std::shared_ptr<QVHomePageHotActivity>>(&item); hot && *hot) {
            items.push_back(*hot);
        }
    }
    return items;
}

// Moves the card to `y`, or makes it there across the page; whether it was made.
template <class Card>
bool placeCardAt(std::shared_ptr<Card>& card, double y, double height, UIScrollView& page) {
    // A card that is already there only changes its y; its size stays and `height` is ignored. The
    // false result tells the caller that the handles were set when the card was made.
    if (card) {
        CGRect frame = card->frame();
        frame.origin.y = y;
        card->setFrame(frame);
        return false;
    }
    card = std::make_shared<Card>(CGRectMake(0, y, page.bounds().size.width, height));
    page.addSubview(card);
    return true;
}

// Letting go of the pointer also makes heightOf give 0, so the cards below move up when they are
// next laid out. If the area fills again, a new card is made and needs its handles again.
template <class Card>
void dropCard(std::shared_ptr<Card>& card) {
    if (card) {
        card->removeFromSuperview();
        card.reset();
    }
}

// A missing card counts as 0 high, so the position of a card can be summed over all those above it
// without asking which exist.
template <class Card>
double heightOf(const std::shared_ptr<Card>& card) {
    return card ? card->frame().size.height : 0;
}

}  // namespace

std::size_t HomePageViewController::areaCount(std::uint32_t area) const {
    return HomePageManager::sharedInstance().getAreaData(area).value_or(std::vector<HomePageManager::AreaItem>{}).size();
}

bool HomePageViewController::emptyDataSetShouldDisplay() const {
    return std::all_of(std::begin(kAreaFlags), std::end(kAreaFlags),
                       [this](std::uint32_t area) { return areaCount(area) == 0; });
}

// The y at which setupGuideView starts a panel that follows the cards.
double HomePageViewController::cardsHeight() const {
    return heightOf(hotView_) + heightOf(alertView_) + heightOf(showView_) + heightOf(joinedView_) +
           heightOf(guessView_);
}

// Only the card of `area` is placed again, at a y summed from the heights of the cards above it.
// Cards further down stay where they are until their own area is refreshed, so after a change of
// several areas the calls must run from the top, 1, 2, 4, 8, 16.
void HomePageViewController::refreshViewFrame(std::uint32_t area) {
    // Until the scroll view exists there is nothing to lay out.
    if (!containScrollView_) {
        return;
    }
    switch (area) {
        case QVHomePageData::kHotArea: layoutHotView(); break;
        case QVHomePageData::kAboutToStartArea: layoutAlertView(); break;
        case QVHomePageData::kActivityShowArea: layoutShowView(); break;
        case QVHomePageData::kFriendJoinedArea: layoutJoinedView(); break;
        case QVHomePageData::kGuessYouLikeArea: layoutGuessView(); break;
        // An unknown number, or several flags joined, touches no card, but the guide and the
        // page's height are still worked out below.
        default: break;
    }
    // This has to follow the card's layout, as both the sum of the heights and the choice of guide
    // depend on the new state.
    const double end = setupGuideView(cardsHeight());
    const CGSize page = containScrollView_->bounds().size;
    // The content is kept at least one point taller than the page so that a short page can still
    // be dragged. With a page of 600, cards ending at 300 give 316, which is too short, so 601 is
    // set; an end of 700 gives 716.
    containScrollView_->setContentSize(
        CGSizeMake(page.width, end + kContentFoot > page.height ? end + kContentFoot : page.height + 1));
}

template <class Card>
void HomePageViewController::setDetailHandle(Card& card, ClickEvent event) {
    // The page owns the card and the card keeps this handle, so a strong pointer here would close
    // a ring and neither would be freed.
    card.setShowActivityDetailHandle([weak = weakSelf(), event](const std::shared_ptr<QVPublishAtom>& atom) {
        auto self = weak.lock();
        if (!self) {
            return;
        }
        // A post of the shows ticker may be any post, so it takes the general way; the other cards
        // hand over activities. The event is counted after the opening call.
        event == kClickShow ? self->showPublishAtomDetail(atom) : self->showActivityDetail(atom);
        AnalyticsManager::sharedInstance().homePageClickEvent(event);
    });
}

template <class Card>
void HomePageViewController::setMoreHandle(Card& card, void (HomePageViewController::*open)(), ClickEvent event) {
    // Holds the page weakly for the same reason as setDetailHandle; `open` is the member that
    // shows the full list of the card's area.
    card.setMoreHandle([weak = weakSelf(), open, event] {
        if (auto self = weak.lock()) {
            ((*self).*open)();
            AnalyticsManager::sharedInstance().homePageClickEvent(event);
        }
    });
}

void HomePageViewController::layoutHotView() {
    const auto items = bannerItems();
    if (items.empty()) {
        dropCard(hotView_);
        return;
    }
    const double width = containScrollView_->bounds().size.width;
    // The banner is the top card, so its y is 0, and its height is 9/16 of the width: 320 wide
    // gives 180. Handles are set only on a new card.
    if (placeCardAt(hotView_, 0, width * 9 / 16, *containScrollView_)) {
        setDetailHandle(*hotView_, kClickHot);
    }
    // Runs for a kept card as well, since placing it changes the frame and not what it shows.
    hotView_->update(items);
}

void HomePageViewController::layoutAlertView() {
    const auto posts = areaPosts(QVHomePageData::kAboutToStartArea);
    if (posts.empty()) {
        dropCard(alertView_);
        return;
    }
    if (placeCardAt(alertView_, heightOf(hotView_), HomeActivityAlertView::kHeight, *containScrollView_)) {
        setDetailHandle(*alertView_, kClickAboutToStart);
        setMoreHandle(*alertView_, &HomePageViewController::moreActivityAlertAction, kClickAboutToStartMore);
    }
    // This card shows a single activity, the first in the server's order; the check above makes
    // sure there is one.
    alertView_->setPublicAtom(posts.front());
}

void HomePageViewController::layoutShowView() {
    const auto posts = areaPosts(QVHomePageData::kActivityShowArea);
    if (posts.empty()) {
        dropCard(showView_);
        return;
    }
    // The cards above must have been laid out first, or this y is taken from their old heights.
    if (placeCardAt(showView_, heightOf(hotView_) + heightOf(alertView_), HomeActivityShowAlertView::kHeight,
                    *containScrollView_)) {
        setDetailHandle(*showView_, kClickShow);
    }
    showView_->update(posts);
    // Puts the ticker behind its siblings in the page, so that where they overlap the others are
    // drawn over it.
    containScrollView_->sendSubviewToBack(showView_.get());
}

void HomePageViewController::layoutJoinedView() {
    const auto posts = areaPosts(QVHomePageData::kFriendJoinedArea);
    if (posts.empty()) {
        dropCard(joinedView_);
        return;
    }
    // Sums the three cards above; if only a banner 180 high is there, this card starts at 180.
    if (placeCardAt(joinedView_, heightOf(hotView_) + heightOf(alertView_) + heightOf(showView_),
                    HomeActivityFriendJoinedView::kHeight, *containScrollView_)) {
        setDetailHandle(*joinedView_, kClickFriendJoined);
        setMoreHandle(*joinedView_, &HomePageViewController::moreActivityFriendJoinedAction,
                      kClickFriendJoinedMore);
    }
    joinedView_->update(posts);
}

void HomePageViewController::layoutGuessView() {
    // The gap separates this card from the friends joined card, so it falls away when that card is
    // absent. The friends joined area must therefore be laid out before this one.
    const double gap = joinedView_ ? kGuessGap : 0;
    const auto posts = areaPosts(QVHomePageData::kGuessYouLikeArea);
    if (posts.empty()) {
        dropCard(guessView_);
        return;
    }
    const double width = containScrollView_->bounds().size.width;
    const double y = heightOf(hotView_) + heightOf(alertView_) + heightOf(showView_) + heightOf(joinedView_) + gap;
    // Unlike the fixed heights of other cards, this one grows with the number of posts, so it is
    // worked out on every refresh.
    const double height = HomeGuessLikeActivityView::computeHeight(static_cast<std::int32_t>(posts.size()), width);
    // placeCardAt would keep the old height of an existing card, so the whole frame is set here
    // and only a new card goes through it.
    if (guessView_) {
        const CGRect frame = guessView_->frame();
        guessView_->setFrame(CGRectMake(frame.origin.x, y, frame.size.width, height));
    } else {
        placeCardAt(guessView_, y, height, *containScrollView_);
        setDetailHandle(*guessView_, kClickGuessYouLike);
        setMoreHandle(*guessView_, &HomePageViewController::moreGuessYouLikeAction, kClickGuessYouLikeMore);
    }
    guessView_->update(posts);
}

// The guide panel.

HomePageViewController::Guide HomePageViewController::guideFor(const std::size_t (&counts)[5],
                                                               bool publishedAnActivity) {
    // The counts come in the order of kAreaFlags. All zero gives Empty before the user has
    // published and FollowOfficialAccount after.
    const bool allEmpty = std::all_of(std::begin(counts), std::end(counts), [](std::size_t n) { return n == 0; });
    if (allEmpty) {
        return publishedAnActivity ? Guide::FollowOfficialAccount : Guide::Empty;
    }
    // Anything in guess you like rules out a guide, whatever the other areas hold.
    if (counts[4] > 0) {
        return Guide::None;
    }
    // Activities about to start or shows invite a user who has not published to create one: {0, 1,
    // 0, 0, 0} gives CreateActivity, or FollowOfficialAccount once published. With only the banner
    // or friends joined filled, as in {1, 0, 0, 0, 0}, the publishing flag makes no difference.
    if (counts[1] > 0 || counts[2] > 0) {
        return publishedAnActivity ? Guide::FollowOfficialAccount : Guide::CreateActivity;
    }
    return Guide::FollowOfficialAccount;
}

// Chooses the guide anew on each refresh and returns where the page's content ends. A panel is
// rebuilt even if the choice is the same, because `y` may have moved.
double HomePageViewController::setupGuideView(double y) {
    std::size_t counts[5];
    for (std::size_t index = 0; index < std::size(kAreaFlags); ++index) {
        counts[index] = areaCount(kAreaFlags[index]);
    }
    guide_ = guideFor(counts, QVGuideManager::sharedInstance().isGuide(QVGuideManager::kHomePagePublish));
    switch (guide_) {
        // The empty guide takes no `y`: it is chosen when no area has items, and covers the page
        // from its top.
        case Guide::Empty: return setupGuideEmpty();
        case Guide::CreateActivity: return setupGuideCreateActivity(y);
        case Guide::FollowOfficialAccount: return setupGuideFollowOfficeAccount(y);
        case Guide::None: break;
    }
    // With no guide the old panel has to go, and the content ends with the cards.
    clearGuideView();
    return y;
}

// Takes the panel out of the page before letting go of it, as the scroll view would otherwise go
// on showing it. Without a panel it does nothing.
void HomePageViewController::clearGuideView() {
    if (guideView_) {
        guideView_->removeFromSuperview();
        guideView_.reset();
    }
}

// The old panel is cleared first, so the page holds at most one. The panel is placed in the scroll
// view's coordinates and scrolls with the cards.
std::shared_ptr<QVBaseView> HomePageViewController::makeGuidePanel(CGRect frame) {
    clearGuideView();
    guideView_ = QVUtils::insertView(frame, containScrollView_.get());
    guideView_->setBackgroundColor(HomeCardColors::kPaleGrey);
    return guideView_;
}

// Shared by the empty and the create activity panels; `frame` is in the coordinates of `view`.
std::shared_ptr<UILabel> HomePageViewController::makeNewUserLabel(CGRect frame, UIView* view) {
    auto label = QVUtils::insertLabel(frame, NSLocalizedString("GUIDE_HOME_NEW_USER"), view);
    label->setTextAlignment(NSTextAlignment::Center);
    label->setFont(UIFont::systemFontOfSize(17));
    label->setTextColor(kGuideTextGrey);
    return label;
}

void HomePageViewController::insertGuideArrow(CGRect frame, UIView* view) {
    QVUtils::insertImgView(frame, UIImage::imageNamed("guide_arrow"), view)
        ->setContentMode(UIViewContentMode::ScaleAspectFit);
}

// Fills exactly one page. The picture is placed from the top and the label and arrow from the
// bottom, so they keep their distance to the lower edge: on a page of 600 the label runs from 520
// to 543 and the arrow from 555 to 595.
double HomePageViewController::setupGuideEmpty() {
    const CGSize page = containScrollView_->bounds().size;
    const auto panel = makeGuidePanel(CGRectMake(0, 0, page.width, page.height));
    QVUtils::insertImgView(CGRectMake((page.width - kGuidePictureWidth) / 2, 80, kGuidePictureWidth, kGuidePictureHeight),
                           QVUtils::resizeImage(UIImage::imageNamed("gudie_content_empty"),
                                                CGSizeMake(kGuidePictureWidth, kGuidePictureHeight)),
                           panel.get())
        ->setContentMode(UIViewContentMode::ScaleAspectFit);
    makeNewUserLabel(CGRectMake(0, page.height - 80, page.width, kGuideLabelHeight), panel.get());
    insertGuideArrow(CGRectMake((page.width - kGuideArrowWidth) / 2, page.height - 45, kGuideArrowWidth,
                                kGuideArrowHeight),
                     panel.get());
    return page.height;
}

double HomePageViewController::setupGuideCreateActivity(double y) {
    const CGSize page = containScrollView_->bounds().size;
    // The panel fills what the cards leave of the page, but never less than 160. On a page of 600,
    // cards ending at 180 leave 420; cards ending at 500 leave 100, so the panel is 160 high and
    // ends at 660, below the fold.
    const double height = std::max(page.height - y, kGuideMinHeight);
    const auto panel = makeGuidePanel(CGRectMake(0, y, page.width, height));
    // The content sits at the panel's foot, so the arrow ends 5 above the panel's lower edge (115
    // + 40 of 160), as it does in the empty guide.
    auto content = QVUtils::insertView(CGRectMake(0, height - kGuideMinHeight, page.width, kGuideMinHeight), panel.get());
    makeNewUserLabel(CGRectMake(0, 68.5, page.width, kGuideLabelHeight), content.get());
    insertGuideArrow(CGRectMake((page.width - kGuideArrowWidth) / 2, 115, kGuideArrowWidth, kGuideArrowHeight),
                     content.get());
    return y + height;
}

double HomePageViewController::setupGuideFollowOfficeAccount(double y) {
    const CGSize page = containScrollView_->bounds().size;
    const double height = std::max(page.height - y, kGuideMinHeight);
    const auto panel = makeGuidePanel(CGRectMake(0, y, page.width, height));
    // Same height rule as the create activity panel, but the content is centred: a panel of 420
    // puts it at (420 - 160) / 2 = 130.
    auto content = QVUtils::insertView(CGRectMake(0, (height - kGuideMinHeight) / 2, page.width, kGuideMinHeight),
                                       panel.get());
    auto label = QVUtils::insertLabel(CGRectMake(0, 45, page.width, 70), "", content.get());
    label->setTextAlignment(NSTextAlignment::Center);
    // 0 lifts the limit on lines, so a long translation wraps.
    label->setNumberOfLines(0);
    // Labels ignore touches by default, as in UIKit; without this the tap added below would not
    // arrive.
    label->setUserInteractionEnabled(true);
    const UIFont font = UIFont::systemFontOfSize(17);
    TextAttributes grey;
    grey.font = font;
    grey.foregroundColor = kGuideTextGrey;
    // A copy, so that both parts share the font and differ only in colour.
    TextAttributes green = grey;
    green.foregroundColor = QVColors::kAppGreen;
    NSAttributedString text(NSLocalizedString("GUIDE_HOME_FOLLOW_OFFICE_ACCOUNT"), grey);
    text.appendAttributedString(NSAttributedString(NSLocalizedString("GUIDE_HOME_GO_OFFICE_ACCOUNT"), green));
    auto go = std::make_shared<NSTextAttachment>();
    go->image = QVUtils::resizeImage(UIImage::imageNamed("guide_go"), CGSizeMake(kGuideGoSide, kGuideGoSide));
    // The negative y lowers the picture below the text's baseline: of its 24 points 6 lie under it
    // and 18 above, which centres it better on the line.
    go->bounds = CGRectMake(0, -6, kGuideGoSide, kGuideGoSide);
    text.appendAttributedString(NSAttributedString::attributedStringWithAttachment(go));
    label->setAttributedText(text);
    // The tap is on the whole label, so the grey words work as well as the green ones and the
    // picture.
    QVUtils::addTapGestureTarget(this, [this](UIGestureRecognizer*) { followAccountAction(); }, label.get());
    return y + height;
}

}  // namespace quelto
