// QVVoteCard: building the content view for a post.
#include <algorithm>

#include "BaseUI-Kit/QVBaseView.h"
#include "BaseUI-Kit/QVBtn.h"
#include "BaseUI-Kit/QVColors.h"
#include "BaseUI-Kit/QVImageView.h"
#include "core/QVUtils.h"
#include "feed/QVCardCount.h"
#include "feed/QVCardPictures.h"
#include "feed/QVCardStyle.h"
#include "feed/QVCardText.h"
#include "feed/QVImageCard.h"
#include "feed/QVImageOptionView.h"
#include "feed/QVVoteCard.h"
#include "foundation/LocalizedStringTable.h"
#include "publishing/QVPublishAtom.h"
#include "publishing/QVVoteOption.h"
#include "ui/AttributedLabel.h"
#include "ui/NSDataDetector.h"
#include "ui/UIImage.h"
#include "ui/UILabel.h"

namespace quelto {

namespace {

// Closed votes take this grey for names and counts; an open vote's names use
// QVCardStyle::kTextColor.
constexpr UIColor kVoteResultTextColor = UIColor::colorWithRed(0.56, 0.56, 0.58, 1);

UIFont voteLayoutFont() {
    return UIFont::systemFontOfSize(14);
}

// A row's text inside its padding: 6 above, 6 below.
double voteRowTextHeight(double rowHeight) {
    // A text that is absent measures as a row of height 0, which without the clamp would give its
    // label a height of -12. A row of 30 leaves 18 for the text.
    return std::max(0.0, rowHeight - QVCardText::kRowPadding);
}

std::shared_ptr<UILabel> insertVoteLabel(CGRect frame, const std::string& text, const UIFont& font,
                                         const UIColor& color, UIView& parent) {
    auto label = QVUtils::insertLabel(frame, text, &parent);
    // Zero lifts the limit on lines, in keeping with rows measured without one.
    label->setNumberOfLines(0);
    label->setFont(font);
    label->setTextColor(color);
    return label;
}

// Serves both the full-length bar and the fill inside it. Rounding and clipping are left to the
// caller, because just the outer bar needs them.
std::shared_ptr<UIView> insertVoteBar(CGRect frame, const UIColor& fill,
                                      const std::optional<UIColor>& border, UIView& parent) {
    auto bar = QVUtils::insertView(frame, &parent);
    bar->setBackgroundColor(fill);
    bar->layer().borderWidth = 0.5;
    bar->layer().borderColor = border;
    return bar;
}

}  // namespace

// Lays out at once against the present bounds, so the card's width must be set before the call.
// The height may still be the last post's until fitHeightToRows.
void QVVoteCard::update(const std::shared_ptr<QVPublishAtom>& post) {
    atom_ = post;
    setupUI();
}

void QVVoteCard::setupUI() {
    // The last vote's ticks stop being observed before its controls are forgotten, so a late
    // change cannot reach a row that now shows another option.
    cleanKVO();
    optionControls_.clear();
    // A vote on its way shows its overlay in the content view until the answer: the next post
    // gets a content view of its own then, as it does when there is no post.
    if (!contentView_ || contentView_->progressView() || !atom_) {
        makeContentView();
    }
    // Without a post the card stays an empty white view. cardHeight_ keeps its last value, which
    // fitHeightToRows does not use while there is no post.
    if (!atom_) {
        return;
    }
    contentView_->setFrame(bounds());
    // Inside the content view, so a rebuilt card never shows two; a vote inside an activity
    // has the activity's strip above it, which draws its own.
    const CGRect line = CGRectMake(0, 0, bounds().size.width, 0.5);
    // makeContentView clears the separator together with the other fixed views, so its absence
    // stands for all of them.
    if (!spLineView_) {
        makeFixedViews(line);
    }
    spLineView_->setFrame(line);
    spLineView_->setHidden(atom_->isActivityShow());
    // Each step returns the y where the next one starts, so the order of these calls is the order
    // down the card. A part the post lacks returns its y unchanged.
    double y = setupTitleView(0);
    y = setupDescriptionView(y);
    y = setupImageDescriptionView(y);
    // getCardHeight's sum, in its order, with the rows just measured. An open text vote's names
    // are measured once, for its height and its rows alike.
    const double width = bounds().size.width;
    // Read once and handed on, so the rows, the button and the observing of ticks agree even when
    // the deadline passes during the layout.
    const bool open = isVoteOpen(*atom_);
    std::vector<double> openNameHeights;
    if (!atom_->isImageVote() && open) {
        openNameHeights = optionNameHeights(*atom_, width - kOpenOptionNameInset);
        cardHeight_ = y + textOptionsHeight(openNameHeights, true);
    } else {
        cardHeight_ = y + getVoteOptionsHeight(*atom_, width, false).height;
    }
    // The y this returns is not needed, as cardHeight_ already covers the options and what stands
    // below them.
    setupOptionsForVote(y, open, openNameHeights);
}

// Relies on update having run for the present post and width. Rows are placed from the top, so a
// new height moves none of them and just the content view has to follow.
void QVVoteCard::fitHeightToRows() {
    if (!atom_) {
        return;
    }
    setHeight(cardHeight_);
    contentView_->setFrame(bounds());
}

// Starts over on a fresh view. The card lets go of the old one and of everything on it, including
// option rows set aside, while a vote request that still holds the old view can finish with it.
void QVVoteCard::makeContentView() {
    if (contentView_) {
        contentView_->removeFromSuperview();
    }
    contentView_ = std::make_shared<QVBaseView>(bounds());
    contentView_->setBackgroundColor(UIColor::whiteColor());
    addSubview(contentView_);
    // This inherited reference has to move along, or it would still name the view just removed.
    containView_ = contentView_;
    // Were these left set, setupUI would take the fixed views as present and lay out views that
    // are no longer on show.
    spLineView_.reset();
    titleImageView_.reset();
    titleLable_.reset();
    descriptionImageView_.reset();
    descriptionLable_.reset();
    imageCard_.reset();
    optionRows_.clear();
    voteBtn_.reset();
}

// Sets just what stays the same from post to post. Frames and texts start empty and are given by
// setupTitleView and setupDescriptionView at each update.
void QVVoteCard::makeFixedViews(CGRect line) {
    spLineView_ = QVUtils::insertSPLine(line, QVCardStyle::kLineColor, contentView_.get());
    titleImageView_ =
        QVUtils::insertImgView(CGRectZero, UIImage::imageNamed("vote_icon"), contentView_.get());
    titleLable_ = insertVoteLabel(CGRectZero, "", UIFont::boldSystemFontOfSize(15),
                                  QVCardStyle::kTextColor, *contentView_);
    descriptionImageView_ = QVUtils::insertImgView(CGRectZero, UIImage::imageNamed("vote_con_icon"),
                                                   contentView_.get());
    descriptionLable_ = std::make_shared<AttributedLabel>();
    descriptionLable_->setNumberOfLines(0);
    descriptionLable_->setTextColor(QVCardStyle::kTextColor);
    descriptionLable_->setFont(voteLayoutFont());
    descriptionLable_->setEnabledTextCheckingTypes(NSTextCheckingTypeLink |
                                                   NSTextCheckingTypePhoneNumber);
    descriptionLable_->setLinkAttributes(QVUtils::getLableLinkAttributes());
    descriptionLable_->setActiveLinkAttributes(QVUtils::getLableActiveLinkAttributes());
    descriptionLable_->setDelegate(this);
    contentView_->addSubview(descriptionLable_);
}

// Text starts at 29, which is 3 past the icon's right edge at 26. The icon is centred on the whole
// title: in a row 30 high at y 0 it stands at 7. A height of 0 hides the icon and adds nothing to
// y.
double QVVoteCard::setupTitleView(double y) {
    const CGSize size = getTitleHeight(*atom_, bounds().size.width, false);
    const double height = size.height;
    titleImageView_->setFrame(CGRectMake(10, y + (height - 16) / 2, 16, 16));
    titleImageView_->setHidden(height == 0);
    titleLable_->setFrame(CGRectMake(29, y + 6, size.width, voteRowTextHeight(height)));
    // An absent title must still be written as empty text, or the kept label would go on showing
    // the last post's title.
    titleLable_->setText(atom_->title.value_or(""));
    return y + height;
}

double QVVoteCard::setupDescriptionView(double y) {
    const CGSize size = getDescriptionHeight(*atom_, bounds().size.width, false);
    const double height = size.height;
    // Unlike the title's icon, this one stays at the top of the row, beside the first line of a
    // description that may run long.
    descriptionImageView_->setFrame(CGRectMake(10, y + 6, 16, 16));
    descriptionImageView_->setHidden(height == 0);
    descriptionLable_->setFrame(CGRectMake(29, y + 6, size.width, voteRowTextHeight(height)));
    descriptionLable_->setText(atom_->text_content.value_or(""));
    return y + height;
}

double QVVoteCard::setupImageDescriptionView(double y) {
    const double width = bounds().size.width;
    // A picture card left from the last post has to go here, since nothing later in the layout
    // would cover or move it.
    if (!QVCardPictures::hasPictures(*atom_)) {
        if (imageCard_) {
            imageCard_->removeFromSuperview();
            imageCard_.reset();
        }
        return y;
    }
    QVCardPictures::show(imageCard_,
                         CGRectMake(0, y + 6, width, QVCardPictures::pictureHeight(width)), atom_,
                         *contentView_);
    // Under the options, as when the card was made for this post.
    contentView_->insertSubviewAboveSubview(imageCard_, descriptionLable_.get());
    return y + QVCardPictures::rowHeight(*atom_, width);
}

// Picks the rows by kind: picture votes use tiles both open and closed, while text votes use
// different rows for each state. The button and the tick observers come after the rows, when the
// options' controls are already registered.
double QVVoteCard::setupOptionsForVote(double y, bool open,
                                       const std::vector<double>& openNameHeights) {
    if (atom_->isImageVote()) {
        y = setupImageOptionsForVote(y, open);
    } else if (open) {
        y = setupTextOptions(y, openNameHeights);
    } else {
        y = setupTextResults(y);
    }
    if (open) {
        y = setupVoteButton(y);
        setupKVOForOptions();
    } else if (voteBtn_) {
        voteBtn_->removeFromSuperview();
        voteBtn_.reset();
    }
    return y;
}

// Callers ask for rows in order from 0, so `row` is at most the number of rows made. The reference
// points into optionRows_ and is good until the next call, which may add a row and move them.
std::vector<std::shared_ptr<UIView>>& QVVoteCard::optionRow(std::size_t row, OptionRowKind kind,
                                                            const std::function<RowViews()>& make) {
    // New rows can only be appended, so a row of another kind takes all later ones with it. When a
    // vote with three open rows closes, asking for row 0 as TextResult drops all three, and the
    // rows are then made anew one by one.
    if (row < optionRows_.size() && optionRows_[row].kind != kind) {
        dropOptionRows(row);
    }
    if (row == optionRows_.size()) {
        // `make` puts the views on the content view itself, so a new row has nothing set aside.
        optionRows_.push_back({kind, make(), {}});
    }
    OptionRow& kept = optionRows_[row];
    // Views return in the order they were set aside, which keeps their stacking within the row.
    for (const auto& view : kept.setAside) {
        contentView_->addSubview(view);
    }
    kept.setAside.clear();
    return kept.views;
}

void QVVoteCard::setAsideOptionRows(std::size_t from) {
    for (std::size_t row = from; row < optionRows_.size(); ++row) {
        OptionRow& aside = optionRows_[row];
        for (const auto& view : aside.views) {
            // Skips views already off the card, so a row set aside twice is not listed twice. A
            // result's fill sits inside its bar, not on the content view, and so leaves and
            // returns with the bar.
            if (view->superview() == contentView_.get()) {
                aside.setAside.push_back(view);
                view->removeFromSuperview();
            }
        }
    }
}

void QVVoteCard::dropOptionRows(std::size_t from) {
    for (std::size_t row = from; row < optionRows_.size(); ++row) {
        for (const auto& view : optionRows_[row].views) {
            view->removeFromSuperview();
        }
    }
    // The minimum keeps this to shrinking; a larger `from` would otherwise append blank rows.
    optionRows_.resize(std::min(from, optionRows_.size()));
}

double QVVoteCard::setupTextOptions(double y, const std::vector<double>& nameHeights) {
    const double width = bounds().size.width;
    std::size_t row = 0;
    for (const auto& option : voteOptions(*atom_)) {
        // `row` counts the options laid out, not places in the list, so a missing option uses up
        // neither a row nor a height. The second test keeps the index within the measured heights.
        if (!option || row >= nameHeights.size()) {
            continue;
        }
        const double height = nameHeights[row];
        const CGRect bullet = CGRectMake(10, y + (height - 8) / 2, 8, 8);
        // The name ends 10 short of the tick area: in a card 320 wide it runs from 28 to 260, and
        // the tick area from 270 to 310.
        const CGRect name =
            CGRectMake(28, y + 6, width - kOpenOptionNameInset, voteRowTextHeight(height));
        // The 14-point tick sits centred in a larger touch area.
        const CGRect tickArea = CGRectMake(width - 50, y + (height - 26) / 2, 40, 26);
        // The block runs just when the row has to be made. The order of the views it returns
        // matters, as the code below finds bullet, name and tick by index.
        const auto& views = optionRow(row++, OptionRowKind::OpenText, [&] {
            auto bulletView = QVUtils::insertImgView(bullet, UIImage::imageNamed("option_point"),
                                                     contentView_.get());
            auto nameLabel =
                insertVoteLabel(name, "", voteLayoutFont(), QVCardStyle::kTextColor, *contentView_);
            auto tick = std::make_shared<QVBtn>(tickArea);
            contentView_->addSubview(tick);
            return RowViews{bulletView, nameLabel, tick};
        });
        views[0]->setFrame(bullet);
        views[1]->setFrame(name);
        static_cast<UILabel&>(*views[1]).setText(option->name.value_or(""));
        auto tick = std::static_pointer_cast<QVBtn>(views[2]);
        tick->setFrame(tickArea);
        // The tick is read from the option, so a reused button does not carry over the state of
        // the option it showed before.
        updateCheckState(*tick, *option);
        // A kept button still has the handler for its earlier option; without this removal one tap
        // would tick that option too.
        tick->removeTarget(this, UIControlEventTouchUpInside);
        tick->addTarget(
            this, [this, option](UIControl*) { checkAction(option); }, UIControlEventTouchUpInside);
        // setupUI emptied the map, so each control has to be registered again even when its button
        // was kept.
        keepControl(option, tick);
        y += height;
    }
    setAsideOptionRows(row);
    return y;
}

double QVVoteCard::setupTextResults(double y) {
    const double width = bounds().size.width;
    // The bar runs from 10 to width - 50, where the count begins. In a card 320 wide it is 260
    // long, and the count takes 270 to 310.
    const double barWidth = width - 60;
    std::size_t row = 0;
    for (const auto& option : voteOptions(*atom_)) {
        if (!option) {
            continue;
        }
        // Measured at the same width the label gets below, or the wrapped text would not fit its
        // frame.
        const double height = getOptionHeight(*option, CGSizeMake(width - 20, CGFLOAT_MAX), false,
                                              atom_->textLayouts())
                                  .height;
        const CGRect name = CGRectMake(10, y + 6, width - 20, voteRowTextHeight(height));
        y += height;
        const CGRect bar = CGRectMake(10, y + 5, barWidth, 16);
        const auto index = static_cast<std::int64_t>(optionIndex(*atom_, *option));
        // The fill's frame is in the bar's own coordinates, hence the origin at 0. With 8 votes as
        // the most and a bar of 260, an option with 2 votes gets 0.25 * 260 = 65.
        const CGRect fill = CGRectMake(0, 0, resultRatio(*atom_, *option) * barWidth, 16);
        const CGRect count = CGRectMake(width - 50, y, 40, 26);
        const auto& views = optionRow(row++, OptionRowKind::TextResult, [&] {
            // The name, the bar with its fill over it, and the count.
            auto nameLabel =
                insertVoteLabel(name, "", voteLayoutFont(), kVoteResultTextColor, *contentView_);
            auto barView =
                insertVoteBar(bar, UIColor::whiteColor(), QVColors::kLightGrey, *contentView_);
            // The fill has square corners; clipping to the bar is what rounds them.
            barView->layer().cornerRadius = 2;
            barView->setClipsToBounds(true);
            auto fillView =
                insertVoteBar(fill, getOptionColor(index), getOptionBorderColor(index), *barView);
            auto countLabel =
                insertVoteLabel(count, "", voteLayoutFont(), kVoteResultTextColor, *contentView_);
            countLabel->setTextAlignment(NSTextAlignment::Right);
            return RowViews{nameLabel, barView, fillView, countLabel};
        });
        views[0]->setFrame(name);
        static_cast<UILabel&>(*views[0]).setText(option->name.value_or(""));
        views[1]->setFrame(bar);
        views[2]->setFrame(fill);
        // Colours are set again because a kept row may now stand for another place in the list:
        // when the first option is missing, row 0 shows the option at index 1.
        views[2]->setBackgroundColor(getOptionColor(index));
        views[2]->layer().borderColor = getOptionBorderColor(index);
        views[3]->setFrame(count);
        static_cast<UILabel&>(*views[3]).setText(std::to_string(QVCardCount::shown(option->count)));
        y += 26;
    }
    setAsideOptionRows(row);
    // Each option took its name's height plus 26 for the bar; 18 closes the block. Two names of 30
    // give 2 * 56 + 18 = 130.
    return y + 18;
}

double QVVoteCard::setupImageOptionsForVote(double y, bool open) {
    const double width = bounds().size.width;
    const double tileHeight = imageOptionHeight(width);
    const auto& options = voteOptions(*atom_);
    const std::size_t count = options.size();
    std::size_t row = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (!options[i]) {
            continue;
        }
        // Tiles are placed by list position, not by `row`, so a missing option leaves its place
        // blank. In a card 320 wide, option 3 stands at x 160 in the second line.
        const auto column = static_cast<double>(i % 2);
        const auto line = static_cast<double>(i / 2);
        const CGRect frame =
            CGRectMake(column * width / 2, y + line * tileHeight, width / 2, tileHeight);
        const auto& views = optionRow(row++, OptionRowKind::PictureTile, [&] {
            auto made = std::make_shared<QVImageOptionView>(frame);
            contentView_->addSubview(made);
            return RowViews{made};
        });
        auto tile = std::static_pointer_cast<QVImageOptionView>(views[0]);
        tile->setFrame(frame);
        tile->atom = atom_;
        tile->option = options[i];
        tile->alignLeft = i % 2 == 0;
        // True for a tile with none below it. With five options these are 3 and 4, since 3 + 2
        // reaches 5, while option 2 still has option 4 beneath it.
        tile->drawBottomLine = i + 2 >= count;
        tile->selectChange = [this](const std::shared_ptr<QVVoteOption>& changed) {
            imageCheckAction(changed);
        };
        keepControl(options[i], tile);
        // Comes after the post, the option and the line flags are set, as a kept tile would
        // otherwise be built again from its last vote's values.
        tile->setupUI();
    }
    setAsideOptionRows(row);
    y += static_cast<double>(imageVoteOptionRow(count)) * tileHeight;
    // An open vote gets its space below from setupVoteButton instead.
    return open ? y : y + 18;
}

// The 6, the button's height and the 18 have to keep adding up to kVoteBlockHeight.
double QVVoteCard::setupVoteButton(double y) {
    y += 6;
    const CGRect frame = CGRectMake((bounds().size.width - kVoteButtonWidth) / 2, y,
                                    kVoteButtonWidth, kVoteButtonHeight);
    // A button a vote's request hid stays with that request.
    if (voteBtn_ && voteBtn_->isHidden()) {
        voteBtn_->removeFromSuperview();
        voteBtn_.reset();
    }
    if (!voteBtn_) {
        voteBtn_ = std::make_shared<QVBtn>(frame);
        voteBtn_->setUniqueText(NSLocalizedString("PUBLIC_VOTE_BTN"));
        voteBtn_->setBackgroundImage(QVUtils::createImageFromColor(kVoteButtonColor),
                                     UIControlStateNormal);
        voteBtn_->layer().cornerRadius = kVoteButtonHeight / 2;
        voteBtn_->setClipsToBounds(true);
        // Added once, when the button is made: voteAction depends on no particular option, so
        // unlike a row's tick the handler can stay across updates.
        voteBtn_->addTarget(this, &QVVoteCard::voteAction, UIControlEventTouchUpInside);
    }
    voteBtn_->setFrame(frame);
    // Last, over the options, as when the card was made for this post.
    contentView_->addSubview(voteBtn_);
    return y + kVoteButtonHeight + 18;
}

}  // namespace quelto
