#include "ui/WebPageView.h"

#include <algorithm>

#include "services/WebImageManager.h"
#include "services/WebImageOperation.h"
#include "ui/AttributedLabel.h"
#include "ui/NSTextAttachment.h"
#include "ui/UIImage.h"

namespace quelto {

WebPageView::WebPageView(CGRect frame) : UIScrollView(frame) { setBackgroundColor(UIColor::whiteColor()); }

WebPageView::~WebPageView() {
    for (const auto& load : pictureLoads_) {
        if (load) {
            load->cancel();
        }
    }
}

void WebPageView::loadHTMLString(const std::string& html, std::optional<std::string> /*baseURL*/) {
    for (const auto& label : labels_) {
        label->removeFromSuperview();
    }
    labels_.clear();
    for (const auto& load : pictureLoads_) {
        if (load) {
            load->cancel();
        }
    }
    pictureLoads_.clear();
    html_ = html;
    document_ = HTMLAttributedText::documentFromHTML(html);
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
    laidOutWidth_ = -1;
    setContentOffset(CGPoint{});
    placeParagraphs();
    loadPictures();
}

void WebPageView::layoutSubviews() {
    if (frame().size.width != laidOutWidth_) {
        placeParagraphs();
    }
}

void WebPageView::placeParagraphs() {
    const double width = std::max(0.0, frame().size.width - 2 * kPageInset);
    double y = kPageInset;
    for (const auto& label : labels_) {
        const NSAttributedString& text = *label->attributedText();
        const double height = AttributedLabel::sizeThatFitsAttributedString(text, CGSizeMake(width, CGFLOAT_MAX), 0).height;
        label->setFrame(CGRectMake(kPageInset, y, width, height));
        y += height + kParagraphSpacing;
    }
    laidOutWidth_ = frame().size.width;
    setContentSize(CGSizeMake(frame().size.width, y + kPageInset - (labels_.empty() ? 0 : kParagraphSpacing)));
}

void WebPageView::loadPictures() {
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

// A picture takes its own size, narrowed to the page's width.
void WebPageView::pictureLoaded(std::size_t index, const std::shared_ptr<UIImage>& image) {
    if (!image || index >= document_.pictures.size()) {
        return;
    }
    NSTextAttachment& attachment = *document_.pictures[index].attachment;
    const CGSize size = image->size();
    const double width = std::max(1.0, frame().size.width - 2 * kPageInset);
    const double scale = size.width > width ? width / size.width : 1;
    attachment.image = image;
    attachment.bounds = CGRectMake(0, 0, size.width * scale, size.height * scale);
    // The labels hold copies of the text that share the attachment: they measure it anew.
    for (const auto& label : labels_) {
        label->setAttributedText(*label->attributedText());
    }
    placeParagraphs();
}

void WebPageView::attributedLabelDidSelectLinkWithURL(AttributedLabel* /*label*/, const std::string& url) {
    // Only web addresses carry links, but a handler may be given text from elsewhere.
    if (const std::optional<std::string> address = HTMLAttributedText::webAddress(url); address && linkHandler_) {
        linkHandler_(*address);
    }
}

}  // namespace quelto
