#pragma once
// A web view as the app uses it (the platform's web view, headless): given an HTML text or a
// page's bytes, it shows the page as styled text (HTMLAttributedText), one label per paragraph,
// stacked in a vertically scrolling view. It runs nothing and loads nothing but the page's http
// and https pictures (at most HTMLAttributedText::kMaxPictures), through the image downloader; a
// tapped link goes to the link handler. Pictures that arrive together are laid out together, in
// the view's next layout, and only their paragraphs are measured again. Main thread.

#include <cstddef>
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
class UIImage;
class WebImageOperation;

class WebPageView : public UIScrollView, private AttributedLabelDelegate {
public:
    // Space around the page's text and between its paragraphs.
    static constexpr double kPageInset = 16;
    static constexpr double kParagraphSpacing = 8;

    explicit WebPageView(CGRect frame = CGRectZero);
    ~WebPageView() override;

    // `baseURL` is kept as given; relative addresses are not resolved, so they load nothing.
    // HTML text, whatever encoding the page declares.
    void loadHTMLString(const std::string& html, std::optional<std::string> baseURL = std::nullopt);
    // A page's bytes as they came, read in `textEncodingName` (its answer's charset) when that
    // names a known encoding, else in the one the page declares.
    void loadData(const std::string& data, std::optional<std::string> textEncodingName,
                  std::optional<std::string> baseURL = std::nullopt);
    // The HTML text or the bytes loaded last, if any.
    const std::optional<std::string>& loadedHTML() const { return html_; }
    const HTMLAttributedText::Document& document() const { return document_; }
    const std::vector<std::shared_ptr<AttributedLabel>>& paragraphLabels() const { return labels_; }
    // How many times paragraphs were measured since the page was loaded: the work its layouts
    // did.
    std::size_t paragraphMeasurements() const { return measurements_; }

    // Hears the address of a tapped link (always http or https).
    void setLinkHandler(std::function<void(const std::string& url)> handler) { linkHandler_ = std::move(handler); }

    void layoutSubviews() override;

private:
    void attributedLabelDidSelectLinkWithURL(AttributedLabel* label, const std::string& url) override;
    void show(HTMLAttributedText::Document document);
    void cancelPictureLoads();
    void loadPictures();
    void pictureLoaded(std::size_t index, const std::shared_ptr<UIImage>& image);
    // Measures the paragraphs that changed (all of them at a new width) and stacks them.
    void placeParagraphs();

    std::optional<std::string> html_;
    HTMLAttributedText::Document document_;
    std::vector<std::shared_ptr<AttributedLabel>> labels_;
    // Each paragraph's height at the laid-out width, and whether its pictures changed since.
    std::vector<double> heights_;
    std::vector<bool> changed_;
    bool anyChanged_ = false;
    std::size_t measurements_ = 0;
    std::vector<std::shared_ptr<WebImageOperation>> pictureLoads_;
    std::function<void(const std::string&)> linkHandler_;
    double laidOutWidth_ = -1;
};

}  // namespace quelto
