#pragma once
// Web pages as styled text: an HTML text is parsed by libxml2's forgiving HTML parser and
// turned into paragraphs of styled text (headings, paragraphs, list items with their bullets
// or numbers, links, bold). Nothing of the page runs or loads: scripts, styles, frames, forms
// and objects are dropped whole; a link keeps its address only when it is http or https, and a
// picture becomes an attachment only when its address is http or https (the page's view loads
// it), and only for the first kMaxPictures of a page. A table's cells stand apart within their
// row. The input is bounded in size, and elements nested deeper than kMaxStyledDepth add no
// style of their own (their text still shows), so no input makes the work grow without bound.
// A page's bytes are read in the encoding they declare (HTMLEncoding). Any thread.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/NSAttributedString.h"
#include "ui/UIColor.h"
#include "ui/UIFont.h"

namespace quelto {

class NSTextAttachment;

class HTMLAttributedText {
public:
    // Longer input is cut there (at a character's start) before parsing.
    static constexpr std::size_t kMaxHTMLBytes = 512 * 1024;
    static constexpr std::size_t kMaxStyledDepth = 64;
    // The size a picture takes until its view has loaded it.
    static constexpr double kPicturePlaceholderSide = 40;
    // Pictures beyond it show their alternative text, as pictures that are not on the web do.
    static constexpr std::size_t kMaxPictures = 100;

    struct Style {
        UIFont font = UIFont::systemFontOfSize(15);
        UIColor textColor = UIColor::fromRGB(50, 50, 50);
        UIColor linkColor = UIColor::fromRGB(46, 183, 144);
    };

    struct Picture {
        std::shared_ptr<NSTextAttachment> attachment;
        std::string url;
        std::size_t block = 0;  // the paragraph that shows it
    };

    // One paragraph: a heading, a paragraph, a list item, a line of preformatted text.
    struct Block {
        NSAttributedString text;
        bool heading = false;
    };

    // Longer page titles are cut there (at a character's start).
    static constexpr std::size_t kMaxTitleBytes = 256;

    struct Document {
        // The text of the page's first <title>, white space collapsed; empty without one.
        std::string title;
        std::vector<Block> blocks;
        std::vector<Picture> pictures;
        bool truncated = false;  // the input was longer than kMaxHTMLBytes

        // The paragraphs joined by line breaks.
        NSAttributedString joinedText() const;
        // The plain text, a paragraph a line.
        std::string plainText() const;
    };

    // From HTML text (UTF-8, whatever the page declares).
    static Document documentFromHTML(std::string_view html, const Style& style);
    static Document documentFromHTML(std::string_view html);
    // From a page's bytes as they came, with the charset its answer declared, if any.
    static Document documentFromData(std::string_view data, std::optional<std::string_view> charset);
    // The address a link or a picture may use: http or https, with a host, no white space or
    // control characters; none otherwise.
    static std::optional<std::string> webAddress(std::string_view address);
};

}  // namespace quelto
