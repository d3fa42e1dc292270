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

constexpr UIColor kVoteResultTextColor = UIColor::colorWithRed(0.56, 0.56, 0.58, 1);

UIFont voteLayoutFont() {
    return UIFont::systemFontOfSize(14);
}

// A row's text inside its padding: 6 above, 6 below.
double voteRowTextHeight(double rowHeight) {
    return std::max(0.0, rowHeight - QVCardText::kRowPadding);
}

std::shared_ptr<UILabel> insertVoteLabel(CGRect frame, const std::string& text, const UIFont& font,
                                         const UIColor& color, UIView& parent) {
    auto label = QVUtils::insertLabel(frame, text, &parent);
    label->setNumberOfLines(0);
    label->setFont(font);
    label->setTextColor(color);
    return label;
}

std::shared_ptr<UIView> insertVoteBar(CGRect frame, const UIColor& fill,
                                      const std::optional<UIColor>& border, UIView& parent) {
    auto bar = QVUtils::insertView(frame, &parent);
    bar->setBackgroundColor(fill);
    bar->layer().borderWidth = 0.5;
    bar->layer().borderColor = border;
    return bar;
}

}  // namespace

void QVVoteCard::update(const std::shared_ptr<QVPublishAtom>& post) {
    atom_ = post;
    setupUI();
}

void QVVoteCard::setupUI() {
    cleanKVO();
    optionControls_.clear();
    voteBtn_.reset();
    if (contentView_) {
        contentView_->removeFromSuperview();
    }
    contentView_ = std::make_shared<QVBaseView>(bounds());
    contentView_->setBackgroundColor(UIColor::whiteColor());
    addSubview(contentView_);
    containView_ = contentView_;
    if (!atom_) {
        return;
    }
    // Inside the content view, so a rebuilt card never shows two; a vote inside an activity
    // has the activity's strip above it, which draws its own.
    spLineView_ = QVUtils::insertSPLine(CGRectMake(0, 0, bounds().size.width, 0.5),
                                        QVCardStyle::kLineColor, contentView_.get());
    spLineView_->setHidden(atom_->isActivityShow());
    double y = setupTitleView(0);
    y = setupDescriptionView(y);
    y = setupImageDescriptionView(y);
    setupOptionsForVote(y);
}

double QVVoteCard::setupTitleView(double y) {
    const CGSize size = getTitleHeight(*atom_, bounds().size.width, false);
    const double height = size.height;
    titleImageView_ = QVUtils::insertImgView(CGRectMake(10, y + (height - 16) / 2, 16, 16),
                                             UIImage::imageNamed("vote_icon"), contentView_.get());
    titleImageView_->setHidden(height == 0);
    titleLable_ = insertVoteLabel(CGRectMake(29, y + 6, size.width, voteRowTextHeight(height)),
                                  atom_->title.value_or(""), UIFont::boldSystemFontOfSize(15),
                                  QVCardStyle::kTextColor, *contentView_);
    return y + height;
}

double QVVoteCard::setupDescriptionView(double y) {
    const CGSize size = getDescriptionHeight(*atom_, bounds().size.width, false);
    const double height = size.height;
    QVUtils::insertImgView(CGRectMake(10, y + 6, 16, 16), UIImage::imageNamed("vote_con_icon"),
                           contentView_.get())
        ->setHidden(height == 0);
    descriptionLable_ = std::make_shared<AttributedLabel>(
        CGRectMake(29, y + 6, size.width, voteRowTextHeight(height)));
    descriptionLable_->setNumberOfLines(0);
    descriptionLable_->setTextColor(QVCardStyle::kTextColor);
    descriptionLable_->setFont(voteLayoutFont());
    descriptionLable_->setEnabledTextCheckingTypes(NSTextCheckingTypeLink |
                                                   NSTextCheckingTypePhoneNumber);
    descriptionLable_->setLinkAttributes(QVUtils::getLableLinkAttributes());
    descriptionLable_->setActiveLinkAttributes(QVUtils::getLableActiveLinkAttributes());
    descriptionLable_->setDelegate(this);
    descriptionLable_->setText(atom_->text_content.value_or(""));
    contentView_->addSubview(descriptionLable_);
    return y + height;
}

double QVVoteCard::setupImageDescriptionView(double y) {
    const double width = bounds().size.width;
    if (!QVCardPictures::hasPictures(*atom_)) {
        return y;
    }
    QVCardPictures::insert(CGRectMake(0, y + 6, width, QVCardPictures::pictureHeight(width)), atom_,
                           *contentView_);
    return y + QVCardPictures::rowHeight(*atom_, width);
}

double QVVoteCard::setupOptionsForVote(double y) {
    const bool open = isVoteOpen(*atom_);
    if (atom_->isImageVote()) {
        y = setupImageOptionsForVote(y, open);
    } else {
        y = open ? setupTextOptions(y) : setupTextResults(y);
    }
    if (open) {
        y = setupVoteButton(y);
        setupKVOForOptions();
    }
    return y;
}

double QVVoteCard::setupTextOptions(double y) {
    const double width = bounds().size.width;
    for (const auto& option : voteOptions(*atom_)) {
        if (!option) {
            continue;
        }
        const double height =
            getOptionHeight(*option, CGSizeMake(width - kOpenOptionNameInset, CGFLOAT_MAX), false,
                            *atom_->textLayouts)
                .height;
        QVUtils::insertImgView(CGRectMake(10, y + (height - 8) / 2, 8, 8),
                               UIImage::imageNamed("option_point"), contentView_.get());
        insertVoteLabel(
            CGRectMake(28, y + 6, width - kOpenOptionNameInset, voteRowTextHeight(height)),
            option->name.value_or(""), voteLayoutFont(), QVCardStyle::kTextColor, *contentView_);
        // The 14-point tick sits centred in a larger touch area.
        auto tick = std::make_shared<QVBtn>(CGRectMake(width - 50, y + (height - 26) / 2, 40, 26));
        updateCheckState(*tick, *option);
        tick->addTarget(
            this, [this, option](UIControl*) { checkAction(option); }, UIControlEventTouchUpInside);
        contentView_->addSubview(tick);
        keepControl(option, tick);
        y += height;
    }
    return y;
}

double QVVoteCard::setupTextResults(double y) {
    const double width = bounds().size.width;
    const double barWidth = width - 60;
    for (const auto& option : voteOptions(*atom_)) {
        if (!option) {
            continue;
        }
        const double height = getOptionHeight(*option, CGSizeMake(width - 20, CGFLOAT_MAX), false,
                                              *atom_->textLayouts)
                                  .height;
        insertVoteLabel(CGRectMake(10, y + 6, width - 20, voteRowTextHeight(height)),
                        option->name.value_or(""), voteLayoutFont(), kVoteResultTextColor,
                        *contentView_);
        y += height;
        auto bar = insertVoteBar(CGRectMake(10, y + 5, barWidth, 16), UIColor::whiteColor(),
                                 QVColors::kLightGrey, *contentView_);
        bar->layer().cornerRadius = 2;
        bar->setClipsToBounds(true);
        const auto index = static_cast<std::int64_t>(optionIndex(*atom_, *option));
        insertVoteBar(CGRectMake(0, 0, resultRatio(*atom_, *option) * barWidth, 16),
                      getOptionColor(index), getOptionBorderColor(index), *bar);
        auto count = insertVoteLabel(CGRectMake(width - 50, y, 40, 26),
                                     std::to_string(QVCardCount::shown(option->count)),
                                     voteLayoutFont(), kVoteResultTextColor, *contentView_);
        count->setTextAlignment(NSTextAlignment::Right);
        y += 26;
    }
    return y + 18;
}

double QVVoteCard::setupImageOptionsForVote(double y, bool open) {
    const double width = bounds().size.width;
    const double tileHeight = imageOptionHeight(width);
    const auto& options = voteOptions(*atom_);
    const std::size_t count = options.size();
    for (std::size_t i = 0; i < count; ++i) {
        if (!options[i]) {
            continue;
        }
        const auto column = static_cast<double>(i % 2);
        const auto row = static_cast<double>(i / 2);
        auto tile = std::make_shared<QVImageOptionView>(
            CGRectMake(column * width / 2, y + row * tileHeight, width / 2, tileHeight));
        tile->atom = atom_;
        tile->option = options[i];
        tile->alignLeft = i % 2 == 0;
        tile->drawBottomLine = i + 2 >= count;
        tile->selectChange = [this](const std::shared_ptr<QVVoteOption>& changed) {
            imageCheckAction(changed);
        };
        keepControl(options[i], tile);
        contentView_->addSubview(tile);
        tile->setupUI();
    }
    y += static_cast<double>(imageVoteOptionRow(count)) * tileHeight;
    return open ? y : y + 18;
}

double QVVoteCard::setupVoteButton(double y) {
    y += 6;
    voteBtn_ = std::make_shared<QVBtn>(CGRectMake((bounds().size.width - kVoteButtonWidth) / 2, y,
                                                  kVoteButtonWidth, kVoteButtonHeight));
    voteBtn_->setUniqueText(NSLocalizedString("PUBLIC_VOTE_BTN"));
    voteBtn_->setBackgroundImage(QVUtils::createImageFromColor(kVoteButtonColor),
                                 UIControlStateNormal);
    voteBtn_->layer().cornerRadius = kVoteButtonHeight / 2;
    voteBtn_->setClipsToBounds(true);
    voteBtn_->addTarget(this, &QVVoteCard::voteAction, UIControlEventTouchUpInside);
    contentView_->addSubview(voteBtn_);
    return y + kVoteButtonHeight + 18;
}

}  // namespace quelto
