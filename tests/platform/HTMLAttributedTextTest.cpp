#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/UTF16.h"
#include "ui/HTMLAttributedText.h"
#include "ui/NSTextAttachment.h"

namespace quelto {
namespace {

struct PageCase {
    const char* name;
    std::string html;
    std::string plain;  // the paragraphs, a line each
};

std::string repeated(const std::string& piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) {
        text += piece;
    }
    return text;
}

class HTMLAttributedTextTest : public ::testing::TestWithParam<PageCase> {};

TEST_P(HTMLAttributedTextTest, ShowsTheTextOfThePageParagraphByParagraph) {
    const HTMLAttributedText::Document document = HTMLAttributedText::documentFromHTML(GetParam().html);
    EXPECT_EQ(document.plainText(), GetParam().plain);
}

INSTANTIATE_TEST_SUITE_P(
    Pages, HTMLAttributedTextTest,
    ::testing::Values(
        PageCase{"Headings", "<h1>隐私政策</h1><h2>一、收集</h2><p>我们收集您的手机号。</p>",
                 "隐私政策\n一、收集\n我们收集您的手机号。"},
        PageCase{"WhiteSpaceCollapses", "<p>  one \n\t two  </p>\n\n<p>three</p>", "one two\nthree"},
        PageCase{"UnorderedList", "<ul><li>甲</li><li>乙</li></ul>", "\u2022 甲\n\u2022 乙"},
        PageCase{"OrderedAndNestedLists", "<ol><li>a<ul><li>b</li></ul></li><li>c</li></ol>",
                 "1. a\n  \u2022 b\n2. c"},
        PageCase{"LinkText", "<p>See <a href=\"https://quelto.example/p\">the page</a>.</p>", "See the page."},
        PageCase{"Entities", "<p>&lt;b&gt; &amp; &quot;x&quot; &#20320;&#x597D; &nbsp;&copy;</p>",
                 "<b> & \"x\" 你好 \u00a0\u00a9"},
        PageCase{"BrokenMarkup", "<p>one<p>two <b>bold<i>both</b> rest<div>three", "one\ntwo boldboth rest\nthree"},
        PageCase{"ScriptsAndStylesNeverShow",
                 "<head><title>T</title><style>p{}</style></head><p>a<script>alert('x')</script>b</p>"
                 "<noscript>no</noscript><iframe src=\"https://x.example\">f</iframe>",
                 "ab"},
        PageCase{"LineBreaks", "<p>one<br>two<br/>three</p>", "one\ntwo\nthree"},
        PageCase{"Preformatted", "<pre>a  b\nc</pre>", "a  b\nc"},
        PageCase{"PlainTextWithoutTags", "just text", "just text"},
        PageCase{"Empty", "", ""},
        // Deeper than the styled depth: the text shows, without the inner elements' looks.
        PageCase{"DeepNestingKeepsItsText", repeated("<div><b>", 100) + "deep" + repeated("</b></div>", 100), "deep"},
        // Deeper than the parser takes: what came before stays, the rest is refused.
        PageCase{"ExcessiveNestingStopsTheParser",
                 "<p>before</p>" + repeated("<div><span>", 20000) + "deep" + repeated("</span></div>", 20000), "before"},
        PageCase{"UnclosedExcessiveNesting", "<p>before</p>" + repeated("<b>", 50000) + "x", "before"},
        PageCase{"TableCellsStandApart",
                 "<table><tr><th>课程</th><th>学分</th><th>成绩</th></tr>"
                 "<tr><td>高等数学A</td><td>5.0</td><td> 92 </td></tr><tr><td></td><td>x</td></tr></table>",
                 "课程 学分 成绩\n高等数学A 5.0 92\nx"},
        PageCase{"OrderedListsStartWhereTheySay",
                 "<ol start=\"3\"><li>c</li><li>d</li></ol><ol start=\" -1\"><li>m</li><li>n</li></ol>"
                 "<ol start=\"x\"><li>a</li></ol><ol start=\"99999999999999999999\"><li>b</li></ol>",
                 "3. c\n4. d\n-1. m\n0. n\n1. a\n1. b"},
        // A picture keeps its place among the words of its paragraph.
        PageCase{"PicturesStayWhereTheyStand",
                 "<p>before<img src=\"https://quelto.example/a.png\">after</p>"
                 "<p>one <img src=\"https://quelto.example/b.png\"> two <b>bold</b>"
                 "<img src=\"https://quelto.example/c.png\"></p>",
                 "before\uFFFCafter\none \uFFFC two bold\uFFFC"}),
    [](const auto& info) { return std::string(info.param.name); });

// Runs of one look over a range, for the assertions below.
TextAttributes lookAt(const NSAttributedString& text, const std::string& fragment) {
    const std::size_t at = text.string().find(fragment);
    EXPECT_NE(at, std::string::npos) << fragment;
    return text.attributesAtIndex(UTF16::length(std::string_view(text.string()).substr(0, at)));
}

TEST(HTMLAttributedTextLooks, HeadingsAreBoldAndLargerLinksKeepOnlyWebAddresses) {
    const auto document = HTMLAttributedText::documentFromHTML(
        "<h1>Title</h1><p>body <b>strong</b> <a href=\"https://quelto.example/a\">web</a> "
        "<a href=\"javascript:alert(1)\">script</a> <a href=\"file:///etc/passwd\">file</a></p>");
    ASSERT_EQ(document.blocks.size(), 2u);
    EXPECT_TRUE(document.blocks[0].heading);
    const NSAttributedString& body = document.blocks[1].text;
    const TextAttributes title = lookAt(document.blocks[0].text, "Title");
    const TextAttributes plain = lookAt(body, "body");
    ASSERT_TRUE(title.font && plain.font);
    EXPECT_TRUE(title.font->isBold());
    EXPECT_GT(title.font->pointSize(), plain.font->pointSize());
    EXPECT_TRUE(lookAt(body, "strong").font->isBold());
    EXPECT_EQ(lookAt(body, "web").link, "https://quelto.example/a");
    EXPECT_EQ(lookAt(body, "script").link, std::nullopt);
    EXPECT_EQ(lookAt(body, "file").link, std::nullopt);
    EXPECT_EQ(plain.link, std::nullopt);
}

TEST(HTMLAttributedTextLooks, OnlyWebPicturesBecomeAttachmentsOthersShowTheirText) {
    const auto document = HTMLAttributedText::documentFromHTML(
        "<p><img src=\"https://quelto.example/logo.png\">"
        "<img src=\"data:image/png;base64,AAAA\" alt=\"[logo]\">"
        "<img src=\"file:///etc/x.png\"></p>");
    ASSERT_EQ(document.pictures.size(), 1u);
    EXPECT_EQ(document.pictures[0].url, "https://quelto.example/logo.png");
    ASSERT_EQ(document.blocks.size(), 1u);
    const NSAttributedString& text = document.blocks[0].text;
    EXPECT_EQ(text.attributesAtIndex(0).attachment, document.pictures[0].attachment);
    EXPECT_EQ(text.string(), UTF16::toUTF8(std::u16string(1, NSAttachmentCharacter)) + "[logo]");
}

// Pictures past the bound show their alternative text; each names the paragraph that shows it.
TEST(HTMLAttributedTextLooks, APageHoldsABoundedNumberOfPicturesEachInItsParagraph) {
    std::string html = "<p>first</p>";
    for (std::size_t i = 0; i < HTMLAttributedText::kMaxPictures + 2; ++i) {
        html += "<p>" + std::to_string(i) + "<img alt=\"[more]\" src=\"https://quelto.example/" + std::to_string(i) +
                ".png\"></p>";
    }
    const auto document = HTMLAttributedText::documentFromHTML(html);
    ASSERT_EQ(document.pictures.size(), HTMLAttributedText::kMaxPictures);
    ASSERT_EQ(document.blocks.size(), HTMLAttributedText::kMaxPictures + 3);
    for (std::size_t i = 0; i < document.pictures.size(); ++i) {
        const HTMLAttributedText::Picture& picture = document.pictures[i];
        EXPECT_EQ(picture.url, "https://quelto.example/" + std::to_string(i) + ".png");
        ASSERT_EQ(picture.block, i + 1);
        const NSAttributedString& text = document.blocks[picture.block].text;
        EXPECT_EQ(text.attributesAtIndex(text.length() - 1).attachment, picture.attachment);
    }
    EXPECT_EQ(document.blocks.back().text.string(), std::to_string(HTMLAttributedText::kMaxPictures + 1) + "[more]");
}

TEST(HTMLAttributedTextLooks, OversizeInputIsCutAtACharacter) {
    // Three-byte characters, so the limit falls inside one.
    const std::string html = "<p>" + repeated("字", HTMLAttributedText::kMaxHTMLBytes / 3 + 10) + "</p>";
    const auto document = HTMLAttributedText::documentFromHTML(html);
    EXPECT_TRUE(document.truncated);
    ASSERT_EQ(document.blocks.size(), 1u);
    const std::string& text = document.blocks[0].text.string();
    EXPECT_LT(text.size(), HTMLAttributedText::kMaxHTMLBytes);
    EXPECT_EQ(UTF16::toUTF8(UTF16::fromUTF8(text)), text);
    EXPECT_EQ(text.size() % 3, 0u);
}

TEST(HTMLAttributedTextLooks, ThePageTitleIsItsFirstTitleCollapsedAndBounded) {
    struct Case {
        const char* name;
        std::string html;
        std::string title;
    };
    const std::string longTitle = repeated("标", HTMLAttributedText::kMaxTitleBytes);
    const Case cases[] = {
        {"in the head", "<html><head><title>\n  冬季 徒步\t指南 </title></head><body><p>x</p></body></html>", "冬季 徒步 指南"},
        {"without a head", "<title>T1</title><title>T2</title><p>x</p>", "T1"},
        {"none", "<p>x</p>", ""},
        {"too long", "<title>" + longTitle + "</title>", longTitle.substr(0, HTMLAttributedText::kMaxTitleBytes / 3 * 3)},
    };
    for (const Case& c : cases) {
        const auto document = HTMLAttributedText::documentFromHTML(c.html);
        EXPECT_EQ(document.title, c.title) << c.name;
        EXPECT_EQ(document.plainText().find("T2"), std::string::npos) << c.name;
    }
}

TEST(HTMLAttributedTextLooks, AParagraphOfManyStylesKeepsItsRunsBounded) {
    const auto document = HTMLAttributedText::documentFromHTML("<p>" + repeated("<b>x</b>y", 20000) + "</p>");
    ASSERT_EQ(document.blocks.size(), 1u);
    EXPECT_EQ(document.blocks[0].text.length(), 40000u);
    EXPECT_LE(document.blocks[0].text.runs().size(), 300u);
}

TEST(HTMLAttributedTextLooks, WebAddressesAreHttpOrHttpsWithAHost) {
    EXPECT_EQ(HTMLAttributedText::webAddress(" https://a.example/x "), "https://a.example/x");
    EXPECT_EQ(HTMLAttributedText::webAddress("HTTP://a.example"), "HTTP://a.example");
    for (const char* refused : {"javascript:alert(1)", "https://", "https:///x", "ftp://a.example", "//a.example",
                                "https://a.example/\nx", "data:text/html,<p>", "mailto:a@b.example"}) {
        EXPECT_EQ(HTMLAttributedText::webAddress(refused), std::nullopt) << refused;
    }
}

}  // namespace
}  // namespace quelto
