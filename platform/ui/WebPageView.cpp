/*
 * Turns a parsed document into a column of labels and keeps their heights right as pictures
 * arrive. Both load methods pass through show, which replaces the labels, resets the bookkeeping,
 * places the paragraphs and then starts the picture loads. An arriving picture only resizes its
 * attachment and marks its paragraph; the next layoutSubviews has placeParagraphs measure the
 * marked ones. labels_, heights_ and changed_ run in parallel, one entry per block in document
 * order, so a picture's block number finds its paragraph in each.
 */
#include "ui/WebPageView.h"

#include <algorithm>

#include "services/WebImageManager.h"
#include "services/WebImageOperation.h"
#include "ui/AttributedLabel.h"
#include "ui/NSTextAttachment.h"
#include "ui/UIImage.h"

namespace quelto {

WebPageView::WebPageView(CGRect frame) : UIScrollView(frame) { setBackgroundColor(UIColor::whiteColor()); }

WebPageView::~WebPageView() { cancelPictureLoads(); }

void WebPageView::loadHTMLString(const std::string& html, std::optional<std::string> /*baseURL*/) {
    html_ = html;
    show(HTMLAttributedText::documentFromHTML(html));
}

void WebPageView::loadData(const std::string& data, std::optional<std::string> textEncodingName,
                           std::optional<std::string> /*baseURL*/) {
    html_ = data;
    show(HTMLAttributedText::documentFromData(data, textEncodingName));
}

void WebPageView::show(HTMLAttributedText::Document document) {
    for (const auto& label : labels_) {
        label->removeFromSuperview();
    }
    labels_.clear();
    // Must come before document_ is replaced: a picture's answer carries only an index, which
    // would be looked up in the new document.
    cancelPictureLoads();
    document_ = std::move(document);
    for (const HTMLAttributedText::Block& block : document_.blocks) {
        auto label = std::make_shared<AttributedLabel>();
        label->setNumberOfLines(0);
        TextAttributes link;
        link.underlineStyle = NSUnderlineStyleSingle;
        label->setLinkAttributes(link);
        label->setAttributedText(block.text);
        label->setDelegate(this);
        addSubview(label);
        labels_.push_back(std::move(label));
    }
    heights_.assign(labels_.size(), 0);
    changed_.assign(labels_.size(), false);
    anyChanged_ = false;
    measurements_ = 0;
    // No real width equals -1, so the placeParagraphs call below measures every new label.
    laidOutWidth_ = -1;
    setContentOffset(CGPoint{});
    placeParagraphs();
    // Comes last, so that an image handed over at once finds changed_ already sized for this
    // document.
    loadPictures();
}

void WebPageView::cancelPictureLoads() {
    for (const auto& load : pictureLoads_) {
        if (load) {
            load->cancel();
        }
    }
    pictureLoads_.clear();
}

void WebPageView::layoutSubviews() {
    // Layouts with the same width and no new picture, such as those caused by scrolling, skip the
    // stacking.
    if (frame().size.width != laidOutWidth_ || anyChanged_) {
        placeParagraphs();
    }
}

void WebPageView::placeParagraphs() {
    // A frame narrower than both insets gives a width of 0 instead of a negative one; a frame of
    // 320 gives 288.
    const double width = std::max(0.0, frame().size.width - 2 * kPageInset);
    const bool newWidth = frame().size.width != laidOutWidth_;
    double y = kPageInset;
    for (std::size_t index = 0; index < labels_.size(); ++index) {
        AttributedLabel& label = *labels_[index];
        if (changed_[index]) {
            // The label holds a copy of the text that shares the attachments: it takes their
            // new sizes in anew.
            label.setAttributedText(*label.attributedText());
        }
        if (newWidth || changed_[index]) {
            const CGSize box = CGSizeMake(width, CGFLOAT_MAX);
            heights_[index] = AttributedLabel::sizeThatFitsAttributedString(*label.attributedText(), box, 0).height;
            ++measurements_;
            changed_[index] = false;
        }
        label.setFrame(CGRectMake(kPageInset, y, width, heights_[index]));
        y += heights_[index] + kParagraphSpacing;
    }
    anyChanged_ = false;
    laidOutWidth_ = frame().size.width;
    // The loop adds spacing after the last paragraph too, so it is taken off again. Heights of 20
    // and 30 bring y from 16 to 44 to 82, and the content height is 82 + 16 - 8 = 90.
    setContentSize(CGSizeMake(frame().size.width, y + kPageInset - (labels_.empty() ? 0 : kParagraphSpacing)));
}

void WebPageView::loadPictures() {
    // Empty unless a shared_ptr owns the view, in which case arriving pictures are ignored.
    const std::weak_ptr<UIView> weak = weak_from_this();
    for (std::size_t index = 0; index < document_.pictures.size(); ++index) {
        pictureLoads_.push_back(WebImageManager::sharedInstance().loadImageWithURL(
            document_.pictures[index].url, {}, [weak, index](std::shared_ptr<UIImage> image) {
                if (const auto self = std::static_pointer_cast<WebPageView>(weak.lock())) {
                    self->pictureLoaded(index, image);
                }
            }));
    }
}

// A picture takes its own size, narrowed to the page's width; its paragraph is measured again in
// the next layout, with whatever else arrived by then.
void WebPageView::pictureLoaded(std::size_t index, const std::shared_ptr<UIImage>& image) {
    // A picture that failed to load leaves its attachment and paragraph as they were.
    if (!image || index >= document_.pictures.size()) {
        return;
    }
    const HTMLAttributedText::Picture& picture = document_.pictures[index];
    NSTextAttachment& attachment = *picture.attachment;
    const CGSize size = image->size();
    const double width = std::max(1.0, frame().size.width - 2 * kPageInset);
    // Pictures are only ever shrunk: at a text width of 288, one of 576 by 400 gets scale 0.5 and
    // becomes 288 by 200, while one 100 wide keeps its size. As width is at least 1, the division
    // never meets a zero.
    const double scale = size.width > width ? width / size.width : 1;
    attachment.image = image;
    attachment.bounds = CGRectMake(0, 0, size.width * scale, size.height * scale);
    if (picture.block < changed_.size()) {
        changed_[picture.block] = true;
        anyChanged_ = true;
        setNeedsLayout();
    }
}

void WebPageView::attributedLabelDidSelectLinkWithURL(AttributedLabel* /*label*/, const std::string& url) {
    // Only web addresses carry links, but a handler may be given text from elsewhere.
    if (const std::optional<std::string> address = HTMLAttributedText::webAddress(url); address && linkHandler_) {
        linkHandler_(*address);
    }
}

}  // namespace quelto
