// Pages in the encodings Chinese sites use, as real bytes: the encoding comes from a byte order
// mark, the answer's charset or the page's own <meta>, in that order.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "ui/HTMLAttributedText.h"
#include "ui/HTMLEncoding.h"

namespace quelto {
namespace {

// The UTF-16 code units of `text`, each as two bytes in the given order.
std::string utf16Bytes(std::u16string_view text, bool bigEndian) {
    std::string bytes;
    for (const char16_t unit : text) {
        const char high = static_cast<char>(unit >> 8);
        const char low = static_cast<char>(unit & 0xFF);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    }
    return bytes;
}

const std::string kGBKCourse = "\xB8\xDF\xB5\xC8\xCA\xFD\xD1\xA7";        // 高等数学
const std::string kGBKSimplified = "\xBC\xF2\xCC\xE5";                    // 简体
const std::string kGB18030Rare = "\x81\x39\xEE\x39";                      // 㐀, four bytes
const std::string kBig5Traditional = "\xC1\x63\xC5\xE9\xA4\xA4\xA4\xE5";  // 繁體中文

struct EncodedPage {
    const char* name;
    std::string bytes;
    std::optional<std::string> charset;  // the answer's
    std::string encoding;
    std::string plain;
};

TEST(HTMLEncoding, APageIsReadInTheEncodingItsMarkItsAnswerOrItsMetaDeclares) {
    const std::string padding(HTMLEncoding::kMetaScanBytes, ' ');
    const EncodedPage pages[] = {
        {"the answer's GBK", "<p>" + kGBKCourse + "</p>", "GBK", "GB18030", "高等数学"},
        {"a charset in capitals and spaces", "<p>" + kGBKCourse + "</p>", " GB2312 ", "GB18030",
         "高等数学"},
        {"meta charset GB2312, read as its superset",
         "<meta charset=\"gb2312\"><p>" + kGBKSimplified + "</p>", std::nullopt, "GB18030", "简体"},
        {"meta http-equiv GB18030",
         "<head><meta http-equiv=\"Content-Type\" content=\"text/html; "
         "charset=GB18030\"></head><p>" +
             kGB18030Rare + "</p>",
         std::nullopt, "GB18030", "㐀"},
        {"meta in capitals, Big5",
         "<META HTTP-EQUIV='content-type' CONTENT='text/html;charset=big5'><p>" + kBig5Traditional +
             "</p>",
         std::nullopt, "Big5-HKSCS", "繁體中文"},
        {"UTF-16LE by its mark", "\xFF\xFE" + utf16Bytes(u"<p>你好</p>", false), std::nullopt,
         "UTF-16LE", "你好"},
        {"the UTF-16BE mark over the answer's charset",
         "\xFE\xFF" + utf16Bytes(u"<p>你好</p>", true), "gbk", "UTF-16BE", "你好"},
        {"the UTF-8 mark over a meta", "\xEF\xBB\xBF<meta charset=gbk><p>你好</p>", std::nullopt,
         "UTF-8", "你好"},
        {"the answer's charset over a meta", "<meta charset=gbk><p>你好</p>", "utf-8", "UTF-8",
         "你好"},
        {"an unknown charset in the answer leaves the meta",
         "<meta charset=gbk><p>" + kGBKCourse + "</p>", "x-no-such-encoding", "GB18030",
         "高等数学"},
        {"a meta naming UTF-16 means UTF-8", "<meta charset=\"utf-16\"><p>你好</p>", std::nullopt,
         "UTF-8", "你好"},
        {"a meta in a comment is not read", "<!-- <meta charset=gbk> --><p>你好</p>", std::nullopt,
         "UTF-8", "你好"},
        {"a meta in an attribute is not read", "<div title='<meta charset=gbk>'><p>你好</p></div>",
         std::nullopt, "UTF-8", "你好"},
        {"a meta past the first bytes is not read", "<p>你好</p>" + padding + "<meta charset=gbk>",
         std::nullopt, "UTF-8", "你好"},
        {"Latin-1 read as windows-1252", "<p>caf\xE9 \x80</p>", "ISO-8859-1", "windows-1252",
         "café €"},
        {"no declaration", "<p>你好</p>", std::nullopt, "UTF-8", "你好"},
        {"bytes the encoding does not allow",
         "<p>" + kGBKCourse.substr(0, 2) + "\xFF" + kGBKCourse.substr(2) + "</p>", "gbk", "GB18030",
         "高\uFFFD等数学"},
    };
    for (const EncodedPage& page : pages) {
        SCOPED_TRACE(page.name);
        EXPECT_EQ(HTMLEncoding::encodingOf(page.bytes, page.charset), page.encoding);
        const auto document = HTMLAttributedText::documentFromData(page.bytes, page.charset);
        EXPECT_EQ(document.plainText(), page.plain);
        EXPECT_FALSE(document.truncated);
    }
}

// Cut at the bound inside a character, the page loses that character, not its sense.
TEST(HTMLEncoding, ALongPageIsCutAtACharacter) {
    std::string page = "<p>";
    while (page.size() <= HTMLAttributedText::kMaxHTMLBytes + 1) {
        page += kGBKCourse;
    }
    page = page.substr(0, HTMLAttributedText::kMaxHTMLBytes + 1);
    const auto document = HTMLAttributedText::documentFromData(page, "gbk");
    EXPECT_TRUE(document.truncated);
    ASSERT_EQ(document.blocks.size(), 1u);
    const std::string& text = document.blocks[0].text.string();
    EXPECT_EQ(text.find("\uFFFD"), std::string::npos);
    EXPECT_TRUE(text.starts_with("高等数学高等数学"));
    EXPECT_EQ(text.size() % 3, 0u);
}

}  // namespace
}  // namespace quelto
