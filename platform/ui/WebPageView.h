#pragma once
// A web view as the app uses it (the platform's web view, headless): given an HTML text, it
// shows the page as styled text (HTMLAttributedText), one label per paragraph, stacked in a
// vertically scrolling view. It runs nothing and loads nothing but the page's http and https
// pictures, through the image downloader; a tapped link goes to the link handler. Main thread.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/AttributedLabelDelegate.h"
#include "ui/HTMLAttributedText.h"
#include "ui/UIScrollView.h"

namespace quelto {

class AttributedLabel;
class WebImageOperation;

class WebPageView : public UIScrollView, private AttributedLabelDelegate {
public:
    // Space around the page's text and between its paragraphs.
    static constexpr double kPageInset = 16;
    static constexpr double kParagraphSpacing = 8;

    explicit WebPageView(CGRect frame = CGRectZero);
    ~WebPageView() override;

    // `baseURL` is kept as given; relative addresses are not resolved, so they load nothing.
    void loadHTMLString(const std::string& html, std::optional<std::string> baseURL = std::nullopt);
    // The HTML text loaded last, if any.
    const std::optional<std::string>& loadedHTML() const { return html_; }
    const HTMLAttributedText::Document& document() const { return document_; }
    const std::vector<std::shared_ptr<AttributedLabel>>& paragraphLabels() const { return labels_; }

    // Hears the address of a tapped link (always http or https).
    void setLinkHandler(std::function<void(const std::string& url)> handler) { linkHandler_ = std::move(handler); }

    void layoutSubviews() override;

private:
    void attributedLabelDidSelectLinkWithURL(AttributedLabel* label, const std::string& url) override;
    void loadPictures();
    void pictureLoaded(std::size_t index, const std::shared_ptr<class UIImage>& image);
    void placeParagraphs();

    std::optional<std::string> html_;
    HTMLAttributedText::Document document_;
    std::vector<std::shared_ptr<AttributedLabel>> labels_;
    std::vector<std::shared_ptr<WebImageOperation>> pictureLoads_;
    std::function<void(const std::string&)> linkHandler_;
    double laidOutWidth_ = -1;
};

}  // namespace quelto
