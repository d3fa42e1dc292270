/*
 * Turns HTML into a list of styled paragraphs by walking libxml2's tree once. documentFromData
 * decodes a page's bytes and hands the text to documentFromHTML, which bounds it, parses it, reads
 * the title and lets a DocumentBuilder walk the nodes. The builder keeps a stack of looks, one for
 * each styled element still open, and gathers text of one look in pending_, then in block_.
 * endBlock is the one place where a paragraph joins the document, so whatever starts or ends a
 * paragraph goes through it.
 */
#include "ui/HTMLAttributedText.h"

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <array>
#include <charconv>
#include <cstdint>
#include <mutex>
#include <string_view>

#include "foundation/Log.h"
#include "foundation/UTF16.h"
#include "ui/HTMLEncoding.h"
#include "ui/NSTextAttachment.h"

namespace quelto {

namespace {

// Elements whose whole content is left out: what runs, loads, draws or asks for input.
constexpr std::array<std::string_view, 21> kDroppedElements = {
    "script", "style",  "head",   "title", "noscript", "template", "iframe",
    "frame",  "frameset", "object", "embed", "applet",  "svg",      "math",
    "canvas", "video",  "audio",  "select", "textarea", "button",   "input"};

// Elements that stand as paragraphs of their own.
constexpr std::array<std::string_view, 24> kBlockElements = {
    "p",       "div",    "section", "article", "header", "footer", "main",  "nav",
    "aside",   "blockquote", "address", "figure", "figcaption", "table", "tr", "dl",
    "dt",      "dd",     "hr",      "form",    "fieldset", "caption", "center", "body"};

// Runs of their own a paragraph may have; text beyond them takes the paragraph's plain look.
constexpr std::size_t kMaxRunsPerBlock = 256;

bool isOneOf(std::string_view name, const auto& names) {
    for (const std::string_view candidate : names) {
        if (name == candidate) {
            return true;
        }
    }
    return false;
}

std::string_view nameOf(const xmlNode* node) {
    return node->name ? std::string_view(reinterpret_cast<const char*>(node->name)) : std::string_view();
}

std::optional<std::string> attribute(const xmlNode* node, const char* name) {
    // xmlGetProp returns a copy that the caller owns, so it is copied into a string and given back
    // with xmlFree.
    xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    if (!value) {
        return std::nullopt;
    }
    std::string text(reinterpret_cast<const char*>(value));
    xmlFree(value);
    return text;
}

// 1 to 6 for h1 to h6, else 0.
int headingLevel(std::string_view name) {
    if (name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '6') {
        return name[1] - '0';
    }
    return 0;
}

bool isHTMLSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// The first `limit` bytes of a longer text, less a character cut in two.
std::string_view utf8Prefix(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) {
        return text;
    }
    std::size_t end = limit;
    // text[end] is the first byte left out. If it has the form 10xxxxxx, the cut falls inside a
    // character, so the end moves back to that character's first byte: "aé" (61 C3 A9) cut at 2
    // becomes "a".
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
        --end;
    }
    return text.substr(0, end);
}

std::string_view boundedInput(std::string_view html, bool& truncated) {
    truncated = html.size() > HTMLAttributedText::kMaxHTMLBytes;
    return utf8Prefix(html, HTMLAttributedText::kMaxHTMLBytes);
}

// The text of a <title> element (only text is allowed in it), white space collapsed.
std::string titleText(const xmlNode* title) {
    std::string text;
    for (const xmlNode* child = title->children; child; child = child->next) {
        if (child->type != XML_TEXT_NODE || !child->content) {
            continue;
        }
        for (const char* c = reinterpret_cast<const char*>(child->content); *c; ++c) {
            if (!isHTMLSpace(*c)) {
                text += *c;
            } else if (!text.empty() && text.back() != ' ') {
                text += ' ';
            }
        }
        // What lies past the limit would be cut below anyway, so no further nodes are read.
        if (text.size() > HTMLAttributedText::kMaxTitleBytes) {
            break;
        }
    }
    if (!text.empty() && text.back() == ' ') {
        text.pop_back();
    }
    return std::string(utf8Prefix(text, HTMLAttributedText::kMaxTitleBytes));
}

// How text looks at one point of the tree. An element starts from a copy of its parent's look and
// changes what it needs, so dropping the copy brings the parent's look back.
struct InlineLook {
    UIFont font;
    std::optional<std::string> link;
    bool preformatted = false;
};

struct ListLevel {
    bool ordered = false;
    std::int64_t count = 0;  // of the items so far, from the list's start less one
};

// Where an ordered list starts counting: its start attribute, when that is an integer a
// marker can show.
std::int64_t listStart(const xmlNode* list) {
    constexpr std::int64_t kLargestStart = 1'000'000'000;
    const std::string text = attribute(list, "start").value_or("");
    const char* first = text.data();
    const char* last = text.data() + text.size();
    while (first != last && isHTMLSpace(*first)) {
        ++first;
    }
    std::int64_t start = 1;
    const auto [end, error] = std::from_chars(first, last, start);
    // A missing, unreadable or overflowing number counts from 1, and so does one beyond a billion
    // either way. Digits followed by other characters are still taken: "5x" starts at 5.
    if (error != std::errc() || end == first || start > kLargestStart || start < -kLargestStart) {
        return 1;
    }
    return start;
}

// Walks the parsed tree (without recursion: the tree may be as deep as the input is long) and
// collects its paragraphs.
class DocumentBuilder {
public:
    DocumentBuilder(const HTMLAttributedText::Style& style, HTMLAttributedText::Document& document)
        : style_(style), document_(document) {
        // The base look stays at the bottom of the stack for the whole walk, so looks_.back() is
        // valid even outside any element, and plainAttributes takes its font from it.
        looks_.push_back({style.font, std::nullopt, false});
    }

    // Goes down to the first child, then along the siblings, and climbs through the parents when a
    // row of siblings ends. Each node is left once, after its children, and depth tells when the
    // climb is back at the starting row, whose parent must not be followed.
    void walk(xmlNode* first) {
        xmlNode* node = first;
        std::size_t depth = 0;
        while (node) {
            if (enter(node, depth) && node->children) {
                node = node->children;
                ++depth;
                continue;
            }
            leave(node, depth);
            while (!node->next) {
                if (depth == 0) {
                    break;
                }
                node = node->parent;
                --depth;
                leave(node, depth);
            }
            node = node->next;
        }
        // Text after the last paragraph element is still open here and would otherwise be lost.
        endBlock();
    }

private:
    // Takes in one node; true when its children are to be walked.
    bool enter(xmlNode* node, std::size_t depth) {
        if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) {
            if (node->content) {
                addText(reinterpret_cast<const char*>(node->content));
            }
            return false;
        }
        if (node->type != XML_ELEMENT_NODE) {
            return false;
        }
        const std::string_view name = nameOf(node);
        if (isOneOf(name, kDroppedElements)) {
            return false;
        }
        if (name == "br") {
            endBlock();
            return false;
        }
        if (name == "img") {
            addPicture(node);
            return false;
        }
        // Tested after the dropped elements, line breaks and pictures, so those are treated alike
        // at any depth. An element at depth 64 still gets a look; one at 65 only has its children
        // walked.
        if (depth > HTMLAttributedText::kMaxStyledDepth) {
            return true;
        }
        startElement(node, name);
        return true;
    }

    void startElement(xmlNode* node, std::string_view name) {
        InlineLook look = looks_.back();
        if (const int level = headingLevel(name)) {
            endBlock();
            // Set after endBlock, which clears the flag along with the rest of the finished
            // paragraph's state.
            heading_ = true;
            // With a base size of 15, h1 gets 15 + 8 - 1.5 = 21.5 and h6 gets 15 + 8 - 9 = 14.
            look.font = UIFont::boldSystemFontOfSize(style_.font.pointSize() + 8 - level * 1.5);
        } else if (name == "ul" || name == "ol") {
            // Must come before the push: when an item outside any list is open, endBlock clears
            // lists_, and the new level would go with it.
            endBlock();
            lists_.push_back({name == "ol", name == "ol" ? listStart(node) - 1 : 0});
        } else if (name == "li") {
            startListItem();
        } else if (name == "pre") {
            endBlock();
            look.preformatted = true;
        } else if (isOneOf(name, kBlockElements)) {
            endBlock();
        } else if (name == "td" || name == "th") {
            separateCell(look);
            if (name == "th") {
                look.font = UIFont::boldSystemFontOfSize(look.font.pointSize());
            }
        } else if (name == "b" || name == "strong") {
            look.font = UIFont::boldSystemFontOfSize(look.font.pointSize());
        } else if (name == "a") {
            // An address that webAddress refuses leaves the link empty, and the text then looks
            // like ordinary text. This also replaces the link of an enclosing element.
            look.link = HTMLAttributedText::webAddress(attribute(node, "href").value_or(""));
        }
        looks_.push_back(std::move(look));
    }

    // The undoing half of enter. Its tests must match those in enter, since each look pushed there
    // is popped here; a name or depth handled in one alone would leave the stack out of step.
    void leave(xmlNode* node, std::size_t depth) {
        if (node->type != XML_ELEMENT_NODE || depth > HTMLAttributedText::kMaxStyledDepth) {
            return;
        }
        const std::string_view name = nameOf(node);
        if (isOneOf(name, kDroppedElements) || name == "br" || name == "img") {
            return;
        }
        looks_.pop_back();
        if (name == "ul" || name == "ol") {
            endBlock();
            lists_.pop_back();
        } else if (headingLevel(name) || name == "li" || name == "pre" || isOneOf(name, kBlockElements)) {
            endBlock();
        }
    }

    void startListItem() {
        endBlock();
        if (lists_.empty()) {
            lists_.push_back({false, 0});
            looseList_ = true;
        }
        ListLevel& list = lists_.back();
        ++list.count;
        // Two spaces for each enclosing list, so an item in a list within a list is indented by
        // two. The count was raised just before, which is why a list starting at 5 is stored as 4
        // and shows "5. " first.
        std::string marker(2 * (lists_.size() - 1), ' ');
        marker += list.ordered ? std::to_string(list.count) + ". " : "\u2022 ";
        appendRun(marker, looks_.back(), /*link=*/false);
        // The marker already ends in a space, so white space at the start of the item's text is to
        // be skipped as at the start of a line.
        atLineStart_ = true;
    }

    // A cell stands apart from the one before it in its row.
    void separateCell(const InlineLook& look) {
        if (!atLineStart_ && !lastWasSpace_) {
            appendRun(" ", look, /*link=*/false);
            lastWasSpace_ = true;
        }
    }

    // Collapses white space across node borders, as the two flags outlive the call: "a  b\n"
    // followed by " c" in the next node gives "a b " and then "c".
    void addText(std::string_view text) {
        const InlineLook& look = looks_.back();
        if (look.preformatted) {
            addPreformatted(text, look);
            return;
        }
        std::string collapsed;
        for (const char c : text) {
            if (isHTMLSpace(c)) {
                if (!atLineStart_ && !lastWasSpace_) {
                    collapsed += ' ';
                    lastWasSpace_ = true;
                }
                continue;
            }
            collapsed += c;
            lastWasSpace_ = false;
            atLineStart_ = false;
        }
        appendRun(collapsed, look, look.link.has_value());
    }

    void addPreformatted(std::string_view text, const InlineLook& look) {
        std::size_t start = 0;
        while (start <= text.size()) {
            const std::size_t end = text.find('\n', start);
            const std::string_view line = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
            appendRun(std::string(line), look, look.link.has_value());
            // An empty piece leaves the flag as it was; any other piece, even one of spaces alone,
            // means that the line has begun.
            atLineStart_ = line.empty() && atLineStart_;
            if (end == std::string_view::npos) {
                break;
            }
            // Each line becomes a paragraph of its own, and one without visible text is discarded
            // by endBlock. The piece after the last line break stays open for whatever follows.
            endBlock();
            start = end + 1;
        }
    }

    void addPicture(xmlNode* node) {
        const std::optional<std::string> url = HTMLAttributedText::webAddress(attribute(node, "src").value_or(""));
        if (!url || document_.pictures.size() >= HTMLAttributedText::kMaxPictures) {
            if (const std::optional<std::string> alt = attribute(node, "alt")) {
                // The alternative text goes through addText, so it takes the look and the spacing
                // of the text around it.
                addText(*alt);
            }
            return;
        }
        auto attachment = std::make_shared<NSTextAttachment>();
        attachment->bounds = CGRectMake(0, 0, HTMLAttributedText::kPicturePlaceholderSide,
                                        HTMLAttributedText::kPicturePlaceholderSide);
        attachment->accessibilityLabel = attribute(node, "alt").value_or("");
        // The paragraph is added to the document when it ends, after those before it.
        document_.pictures.push_back({attachment, *url, document_.blocks.size()});
        // The text before the picture goes before it.
        flushPending();
        block_.appendAttributedString(NSAttributedString::attributedStringWithAttachment(std::move(attachment)));
        // Keeps a paragraph that holds nothing but the picture. Without it endBlock would discard
        // the paragraph, and the index stored with the picture would point to another one or past
        // the end.
        hasContent_ = true;
        atLineStart_ = false;
        lastWasSpace_ = false;
    }

    void appendRun(const std::string& text, const InlineLook& look, bool link) {
        if (text.empty()) {
            return;
        }
        TextAttributes attributes;
        attributes.font = look.font;
        attributes.foregroundColor = link ? style_.linkColor : style_.textColor;
        if (link) {
            attributes.link = look.link;
            attributes.underlineStyle = NSUnderlineStyleSingle;
        }
        // Past the limit the attributes are alike for all text, so it mostly joins the pending run
        // and the count stays bounded by more than the number of style changes. Links there lose
        // their address too.
        if (runs_ >= kMaxRunsPerBlock) {
            attributes = plainAttributes();
        }
        // Text that looks like the pending text joins it, so "a" and "b" from two nodes of one
        // look make a single run. After a picture pending_ is empty, and a new run starts behind
        // it.
        if (attributes == lastAttributes_ && !pending_.empty()) {
            pending_ += text;
        } else {
            flushPending();
            pending_ = text;
            lastAttributes_ = attributes;
            ++runs_;
        }
        for (const char c : text) {
            if (!isHTMLSpace(c)) {
                hasContent_ = true;
                break;
            }
        }
    }

    TextAttributes plainAttributes() const {
        TextAttributes attributes;
        attributes.font = looks_.front().font;
        attributes.foregroundColor = style_.textColor;
        return attributes;
    }

    void flushPending() {
        if (!pending_.empty()) {
            block_.appendAttributedString(NSAttributedString(std::move(pending_), lastAttributes_));
            // A string that was moved from may hold anything, so it is emptied before it is used
            // again.
            pending_.clear();
        }
    }

    // Closes the open paragraph and resets the state for the next. It may be called with nothing
    // open: without visible text or a picture nothing is added, so elements that end together make
    // no empty paragraphs.
    void endBlock() {
        // A trailing space shows nothing.
        if (!pending_.empty() && pending_.back() == ' ' && !looks_.back().preformatted) {
            pending_.pop_back();
        }
        flushPending();
        if (hasContent_) {
            document_.blocks.push_back({std::move(block_), heading_});
        }
        block_ = NSAttributedString();
        lastAttributes_ = TextAttributes{};
        runs_ = 0;
        hasContent_ = false;
        heading_ = false;
        atLineStart_ = true;
        lastWasSpace_ = false;
        if (looseList_) {
            lists_.clear();
            looseList_ = false;
        }
    }

    const HTMLAttributedText::Style& style_;
    HTMLAttributedText::Document& document_;
    // Holds the base look and one more for each open element that was given a style.
    std::vector<InlineLook> looks_;
    std::vector<ListLevel> lists_;
    // An item outside any list gets a list of its own, which its paragraph ends.
    bool looseList_ = false;

    NSAttributedString block_;
    std::string pending_;
    TextAttributes lastAttributes_;
    std::size_t runs_ = 0;
    bool hasContent_ = false;
    bool heading_ = false;
    // These two decide whether a space is kept: none at the start of a line and none after another
    // space.
    bool atLineStart_ = true;
    bool lastWasSpace_ = false;
};

const xmlNode* firstChildNamed(const xmlNode* parent, std::string_view name) {
    // A null parent has no children, so pageTitle can chain two searches without testing the
    // first.
    for (const xmlNode* child = parent ? parent->children : nullptr; child; child = child->next) {
        if (child->type == XML_ELEMENT_NODE && nameOf(child) == name) {
            return child;
        }
    }
    return nullptr;
}

// The page's title stands in its head, which the parser always makes for it.
std::string pageTitle(xmlDoc* parsed) {
    const xmlNode* head = firstChildNamed(xmlDocGetRootElement(parsed), "head");
    const xmlNode* title = firstChildNamed(head, "title");
    return title ? titleText(title) : std::string();
}

struct DocumentFree {
    void operator()(xmlDoc* document) const { xmlFreeDoc(document); }
};

}  // namespace

std::optional<std::string> HTMLAttributedText::webAddress(std::string_view address) {
    while (!address.empty() && isHTMLSpace(address.front())) {
        address.remove_prefix(1);
    }
    while (!address.empty() && isHTMLSpace(address.back())) {
        address.remove_suffix(1);
    }
    constexpr std::size_t kMaxAddressLength = 2048;
    if (address.size() > kMaxAddressLength) {
        return std::nullopt;
    }
    for (const char c : address) {
        // The cast keeps bytes above 0x7F, as in UTF-8 text, from counting as negative numbers and
        // being refused as control characters.
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) {
            return std::nullopt;
        }
    }
    const auto hasPrefix = [&](std::string_view prefix) {
        if (address.size() <= prefix.size()) {
            return false;
        }
        for (std::size_t i = 0; i < prefix.size(); ++i) {
            if (std::tolower(static_cast<unsigned char>(address[i])) != prefix[i]) {
                return false;
            }
        }
        const char afterPrefix = address[prefix.size()];
        return afterPrefix != '/' && afterPrefix != '?' && afterPrefix != '#';
    };
    if (!hasPrefix("http://") && !hasPrefix("https://")) {
        return std::nullopt;
    }
    return std::string(address);
}

HTMLAttributedText::Document HTMLAttributedText::documentFromHTML(std::string_view html, const Style& style) {
    static std::once_flag initialised;
    // Callers may come from several threads, and libxml2's global set-up has to be finished before
    // they parse side by side.
    std::call_once(initialised, [] { xmlInitParser(); });

    Document document;
    const std::string_view input = boundedInput(html, document.truncated);
    if (document.truncated) {
        debugLog("page cut to ", input.size(), " of ", html.size(), " bytes");
    }
    if (input.empty()) {
        return document;
    }
    constexpr int kOptions = HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING |
                             HTML_PARSE_NONET | HTML_PARSE_NODEFDTD | HTML_PARSE_IGNORE_ENC;
    // The text is UTF-8 by now, so the encoding is given outright and the page's own declaration
    // is ignored; otherwise decoded text could be decoded again. The size limit keeps the length
    // well within an int.
    const std::unique_ptr<xmlDoc, DocumentFree> parsed(
        htmlReadMemory(input.data(), static_cast<int>(input.size()), nullptr, "UTF-8", kOptions));
    if (!parsed) {
        debugLog("page not read as HTML");
        return document;
    }
    document.title = pageTitle(parsed.get());
    DocumentBuilder(style, document).walk(parsed->children);
    return document;
}

HTMLAttributedText::Document HTMLAttributedText::documentFromHTML(std::string_view html) {
    return documentFromHTML(html, Style{});
}

HTMLAttributedText::Document HTMLAttributedText::documentFromData(std::string_view data,
                                                                  std::optional<std::string_view> charset) {
    Document document = documentFromHTML(HTMLEncoding::decode(data, charset, kMaxHTMLBytes), Style{});
    // documentFromHTML sees only the decoded text, whose length can differ from the data's, so the
    // size of the bytes is tested here as well.
    if (data.size() > kMaxHTMLBytes) {
        debugLog("page cut to ", kMaxHTMLBytes, " of ", data.size(), " bytes");
        document.truncated = true;
    }
    return document;
}

NSAttributedString HTMLAttributedText::Document::joinedText() const {
    NSAttributedString joined;
    for (std::size_t index = 0; index < blocks.size(); ++index) {
        // Breaks go between paragraphs only: three paragraphs get two breaks, and an empty
        // document gives an empty text.
        if (index > 0) {
            joined.appendAttributedString(NSAttributedString("\n"));
        }
        joined.appendAttributedString(blocks[index].text);
    }
    return joined;
}

std::string HTMLAttributedText::Document::plainText() const {
    std::string text;
    for (std::size_t index = 0; index < blocks.size(); ++index) {
        if (index > 0) {
            text += '\n';
        }
        text += blocks[index].text.string();
    }
    return text;
}

}  // namespace quelto
