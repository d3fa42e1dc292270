#include <gtest/gtest.h>
#include <unicode/uregex.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "foundation/UTF16.h"
#include "support/TestWorld.h"
#include "ui/AttributedLabel.h"
#include "ui/AttributedLabelDelegate.h"
#include "ui/NSDataDetector.h"
#include "ui/NSStringDrawing.h"
#include "ui/NSTextAttachment.h"
#include "ui/TouchScreen.h"
#include "ui/UIImage.h"
#include "ui/UIPasteboard.h"
#include "ui/UITapGestureRecognizer.h"
#include "ui/UITextField.h"
#include "ui/UITextFieldDelegate.h"
#include "ui/UITextView.h"
#include "ui/UIWindow.h"

namespace quelto {
namespace {

using namespace std::chrono_literals;
using testing::WorldTest;

std::shared_ptr<NSTextAttachment> attachment(CGRect bounds) {
    auto picture = std::make_shared<NSTextAttachment>();
    picture->image = std::make_shared<UIImage>(Bitmap(4, 4));
    picture->bounds = bounds;
    return picture;
}

TEST(RichTextLayoutTest, AnAttachmentTakesItsBoundsAndLineSpacingSeparatesLines) {
    const UIFont font = UIFont::systemFontOfSize(15);
    // A 20 pt tag 4 pt below the baseline: as wide as its bounds, and deeper than the font.
    NSAttributedString tagged = NSAttributedString::attributedStringWithAttachment(attachment(CGRectMake(0, -4, 20, 20)));
    tagged.appendAttributedString(NSAttributedString("标签"));
    auto lines = NSStringDrawing::lines(tagged, font, CGSizeMake(300, CGFLOAT_MAX), {});
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_DOUBLE_EQ(lines[0].width, 20 + 2 * 15);
    EXPECT_DOUBLE_EQ(lines[0].ascent, std::max(font.ascender(), 16.0));
    EXPECT_DOUBLE_EQ(lines[0].height, lines[0].ascent + std::max(-font.descender(), 4.0));
    EXPECT_EQ(lines[0].range, NSMakeRange(0, 3));

    // A small icon on the baseline leaves the line at the font's height.
    const NSAttributedString pin = NSAttributedString::attributedStringWithAttachment(attachment(CGRectMake(0, -1, 8, 10)));
    EXPECT_DOUBLE_EQ(NSStringDrawing::boundingRectWithSize(pin, CGSizeMake(100, CGFLOAT_MAX), font, {}).size.height,
                     font.lineHeight());

    // Line spacing goes between the lines of a paragraph, not under the last one.
    TextAttributes spaced;
    spaced.paragraphStyle = NSParagraphStyle{};
    spaced.paragraphStyle->lineSpacing = 6;
    const NSAttributedString paragraph("一二三四五六七八九十", spaced);
    lines = NSStringDrawing::lines(paragraph, font, CGSizeMake(45, CGFLOAT_MAX), {});
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1].range, NSMakeRange(3, 3));
    EXPECT_DOUBLE_EQ(NSStringDrawing::sizeOfLines(lines, 45).height, 4 * font.lineHeight() + 3 * 6);
    // A height limit counts the spacing too.
    const NSStringDrawing::Layout truncating{NSStringDrawingUsesLineFragmentOrigin | NSStringDrawingTruncatesLastVisibleLine};
    EXPECT_EQ(NSStringDrawing::lines(paragraph, font, CGSizeMake(45, 2 * font.lineHeight() + 5), truncating).size(), 1u);
    EXPECT_EQ(NSStringDrawing::lines(paragraph, font, CGSizeMake(45, 2 * font.lineHeight() + 6), truncating).size(), 2u);
}

TEST(NSDataDetectorTest, FindsLinksAndPhoneNumbersWhereTheyStandInChineseText) {
    const NSDataDetector detector(NSTextCheckingTypeLink | NSTextCheckingTypePhoneNumber);
    struct Case {
        std::string text;
        std::vector<std::string> found;  // "url:..." or "tel:..."
    };
    const Case cases[] = {
        {"详情见http://quelto.cn/a?b=1。", {"url:http://quelto.cn/a?b=1"}},
        {"打开 www.quelto.cn, 然后", {"url:http://www.quelto.cn"}},
        {"(see https://x.cn/p).", {"url:https://x.cn/p"}},
        {"电话13812345678或010-12345678", {"tel:13812345678", "tel:010-12345678"}},
        {"+86 13812345678", {"tel:+86 13812345678"}},
        {"https://x.cn/13812345678 号码", {"url:https://x.cn/13812345678"}},
        {"编号123456和2014年", {}},
        {"abc13812345678", {}},
        {"短号1234567", {"tel:1234567"}},
        {"WWW.Quelto.cn 和 HTTPS://X.CN/p", {"url:http://WWW.Quelto.cn", "url:HTTPS://X.CN/p"}},
        {"httpſ://x.cn/p", {"url:httpſ://x.cn/p"}},
        {"ww.quelto.cn, w.w.w.cn, ０１２３４５６７８９", {}},
        // The choices a number may take, in order: a country code as long as it may be, with
        // its separator; an area code with its dash; a run of digits with nothing glued on.
        {"+86-010-12345678", {"tel:+86-010-12345678"}},
        {"+8613812345678", {"tel:+8613812345678"}},
        {"010-123456789", {"tel:123456789"}},
        {"+861381234567890123456789", {}},
        {"1381234567x 或 13812345678", {"tel:13812345678"}},
        {"见www.quelto.cn/a.b,c.和http://", {"url:http://www.quelto.cn/a.b,c"}},
        {"https://x.cn/p?q=1) 与 http://y.cn/电话01012345678", {"url:https://x.cn/p?q=1", "url:http://y.cn/", "tel:01012345678"}},
        // Ranges count UTF-16 units: two for a character beyond the first plane, one for each
        // broken byte.
        {"👍🏽 打 13812345678", {"tel:13812345678"}},
        {"\xFF\xC5见\xE2\x84 13812345678 \xF0", {"tel:13812345678"}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.text);
        std::vector<std::string> found;
        for (const auto& match : detector.matchesInString(test.text)) {
            const bool link = match.resultType == NSTextCheckingTypeLink;
            found.push_back((link ? "url:" : "tel:") + (link ? match.URL : match.phoneNumber));
            if (!link) {
                EXPECT_EQ(UTF16::substring(test.text, match.range), match.phoneNumber);
            }
        }
        EXPECT_EQ(found, test.found);
    }
    EXPECT_TRUE(NSDataDetector(NSTextCheckingTypeLink).matchesInString("13812345678").empty());
}

// Every range `pattern` matches in the whole of `text`, found by ICU from the first unit on.
std::vector<std::pair<std::size_t, std::size_t>> matchesEverywhere(const char16_t* pattern,
                                                                   const std::u16string& text) {
    UErrorCode status = U_ZERO_ERROR;
    URegularExpression* regex =
        uregex_open(reinterpret_cast<const UChar*>(pattern), -1, 0, nullptr, &status);
    uregex_setText(regex, reinterpret_cast<const UChar*>(text.data()),
                   static_cast<int32_t>(text.size()), &status);
    std::vector<std::pair<std::size_t, std::size_t>> found;
    while (U_SUCCESS(status) && uregex_findNext(regex, &status)) {
        found.emplace_back(uregex_start(regex, 0, &status), uregex_end(regex, 0, &status));
    }
    uregex_close(regex);
    EXPECT_TRUE(U_SUCCESS(status));
    return found;
}

using UnitRanges = std::vector<std::pair<std::size_t, std::size_t>>;

// What a search of the whole of `text` by the rules the detector is written to finds for
// `types`: the links, without the punctuation closing a sentence, and the numbers that stand
// outside every link, in text order.
UnitRanges searchedMatches(unsigned types, const std::u16string& text) {
    const char16_t* linkRule = u"(?i)(?:https?://|www\\.)[A-Za-z0-9\\-._~:/?#\\[\\]@!$&'()*+,;=%]+";
    const char16_t* phoneRule =
        u"(?<![0-9A-Za-z+])(?:\\+[0-9]{1,3}[ "
        u"\\-]?)?(?:[0-9]{3,4}-[0-9]{7,8}|[0-9]{7,20})(?![0-9A-Za-z])";
    const std::u16string_view closing = u".,;:!?)'";
    UnitRanges found;
    if ((types & NSTextCheckingTypeLink) != 0) {
        for (auto [begin, end] : matchesEverywhere(linkRule, text)) {
            while (end > begin && closing.find(text[end - 1]) != std::u16string_view::npos) {
                --end;
            }
            found.emplace_back(begin, end);
        }
    }
    const std::size_t linkCount = found.size();
    if ((types & NSTextCheckingTypePhoneNumber) != 0) {
        for (const auto& phone : matchesEverywhere(phoneRule, text)) {
            const bool inLink =
                std::any_of(found.begin(), found.begin() + static_cast<std::ptrdiff_t>(linkCount),
                            [&](const auto& link) {
                                return link.first < phone.second && phone.first < link.second;
                            });
            if (!inLink) {
                found.push_back(phone);
            }
        }
    }
    std::sort(found.begin(), found.end());
    return found;
}

UnitRanges detectedMatches(unsigned types, const std::string& text) {
    UnitRanges found;
    for (const auto& match : NSDataDetector(types).matchesInString(text)) {
        found.emplace_back(match.range.location, match.range.end());
    }
    return found;
}

// The detector looks for matches only where they may lie; it must find what a search of the
// whole text by the same rules finds. Texts are drawn at random from the pieces of addresses
// and phone numbers.
TEST(NSDataDetectorTest, FindsWhatASearchOfTheWholeTextFinds) {
    const std::vector<std::u16string> linkPieces = {
        u"http", u"https", u"HTTP", u"httpſ", u"://", u"www.", u"WwW.", u"w",     u".",
        u"x",    u"/",     u"?a=1", u" ",     u"中",  u")",    u"ſ",    u"\u212A", u"👍"};
    const std::vector<std::u16string> phonePieces = {
        u"1", u"23", u"4567", u"890123", u"+", u"+86", u"-", u" ", u"a", u"Z", u"中", u"0101-", u"👍"};
    std::mt19937 random(20150320);
    const auto draw = [&](const std::vector<std::u16string>& pieces) {
        std::u16string text;
        const std::size_t count = 1 + random() % 12;
        for (std::size_t i = 0; i < count; ++i) {
            text += pieces[random() % pieces.size()];
        }
        return text;
    };
    const unsigned both = NSTextCheckingTypeLink | NSTextCheckingTypePhoneNumber;
    std::vector<std::u16string> everyPiece = linkPieces;
    everyPiece.insert(everyPiece.end(), phonePieces.begin(), phonePieces.end());
    for (int round = 0; round < 2000; ++round) {
        const std::u16string links = draw(linkPieces);
        ASSERT_EQ(detectedMatches(NSTextCheckingTypeLink, UTF16::toUTF8(links)),
                  searchedMatches(NSTextCheckingTypeLink, links))
            << UTF16::toUTF8(links);

        const std::u16string phones = draw(phonePieces);
        ASSERT_EQ(detectedMatches(NSTextCheckingTypePhoneNumber, UTF16::toUTF8(phones)),
                  searchedMatches(NSTextCheckingTypePhoneNumber, phones))
            << UTF16::toUTF8(phones);

        // Both at once: the links, and the numbers that stand outside every link, in text order.
        const std::u16string mixed = draw(everyPiece) + draw(everyPiece);
        ASSERT_EQ(detectedMatches(both, UTF16::toUTF8(mixed)), searchedMatches(both, mixed))
            << UTF16::toUTF8(mixed);
    }
}

// The detector reads eight or sixteen bytes at a time where no match may start: a match must be
// found the same wherever it falls against the bytes read together, at the end of the text or
// not, whatever stands beside it.
TEST(NSDataDetectorTest, FindsAMatchWhereverItFallsAgainstTheBytesReadTogether) {
    struct Case {
        std::string text;
        std::size_t matches;
    };
    const Case cases[] = {
        {"13812345678", 1},
        {"+86 13812345678", 1},
        {"010-12345678", 1},
        {"www.quelto.cn", 1},
        {"wwww.x", 1},
        {"HTTPS://x.cn/a?b=1", 1},
        {"http\xC5\xBF://x.cn/\xC5\xBF\xE2\x84\xAA", 1},  // the long s and the Kelvin sign
        {"www.x.cn/13812345678 13812345678", 2},
        {"h1w2+3 www.x.cn 1234567", 2},  // starts that come to nothing, close together
        {"1", 0},
        {"w", 0},
        {"+", 0},
        {"Http:/", 0},
    };
    // Characters that join no match, some with bytes that read as digits or as "+", "h" or "w"
    // but for their high bit ("丰" ends in 0xB0, "见" starts with 0xE8), and broken bytes.
    const std::vector<std::string> wide = {"中", "丰", "见"};
    const std::vector<std::string> narrow = {" ", "\xAB", "\xF7"};
    const auto filler = [&](std::size_t bytes) {
        std::string text;
        for (std::size_t i = 0; bytes - text.size() >= 3; ++i) {
            text += wide[i % wide.size()];
        }
        for (std::size_t i = 0; text.size() < bytes; ++i) {
            text += narrow[i % narrow.size()];
        }
        return text;
    };
    const unsigned both = NSTextCheckingTypeLink | NSTextCheckingTypePhoneNumber;
    for (const Case& test : cases) {
        for (std::size_t before = 0; before <= 16; ++before) {
            for (const std::string after : {"", "。", " 中", "\xAB"}) {
                const std::string text = filler(before) + test.text + after;
                SCOPED_TRACE(text);
                const std::u16string units = UTF16::fromUTF8(text);
                ASSERT_EQ(searchedMatches(both, units).size(), test.matches);
                for (const unsigned types : {unsigned{NSTextCheckingTypeLink},
                                             unsigned{NSTextCheckingTypePhoneNumber}, both}) {
                    EXPECT_EQ(detectedMatches(types, text), searchedMatches(types, units)) << types;
                }
            }
        }
    }
}

struct LinkListener : AttributedLabelDelegate {
    void attributedLabelDidSelectLinkWithURL(AttributedLabel*, const std::string& url) override {
        heard.push_back("tap url " + url);
    }
    void attributedLabelDidSelectLinkWithPhoneNumber(AttributedLabel*, const std::string& number) override {
        heard.push_back("tap tel " + number);
    }
    void attributedLabelDidLongPressLinkWithURLAtPoint(AttributedLabel*, const std::string& url, CGPoint) override {
        heard.push_back("press url " + url);
    }
    void attributedLabelDidLongPressLinkWithPhoneNumberAtPoint(AttributedLabel*, const std::string& number,
                                                               CGPoint) override {
        heard.push_back("press tel " + number);
    }
    void attributedLabelDidLongPressAtPoint(AttributedLabel*, CGPoint point) override {
        heard.push_back("press at " + std::to_string(static_cast<int>(point.x)));
    }
    std::vector<std::string> heard;
};

class RichLabelTest : public WorldTest {
protected:
    // A card that takes taps, holding a rich label with a detected link and phone number.
    RichLabelTest() {
        window->makeKeyAndVisible();
        card->setFrame(CGRectMake(0, 100, 320, 100));
        window->addSubview(card);
        cardTap->addTarget(this, [this](UIGestureRecognizer*) { ++cardTaps; });
        card->addGestureRecognizer(cardTap);
        label->setFrame(CGRectMake(10, 10, 300, 40));
        label->setFont(font);
        label->setDelegate(&listener);
        label->setEnabledTextCheckingTypes(NSTextCheckingTypeLink | NSTextCheckingTypePhoneNumber);
        label->setText(kText);
        card->addSubview(label);
    }

    // The window point over the middle of the character at UTF-16 index `index`.
    CGPoint pointAt(std::size_t index) const {
        const std::string before = UTF16::prefix(kText, index);
        const double x = NSStringDrawing::widthOfText(before, font) +
                         NSStringDrawing::widthOfText(UTF16::substring(kText, NSMakeRange(index, 1)), font) / 2;
        return CGPointMake(10 + x, 100 + 10 + 20);
    }

    static constexpr const char* kText = "看 www.quelto.cn 或打 13812345678";
    const UIFont font = UIFont::systemFontOfSize(15);
    std::shared_ptr<UIWindow> window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 568));
    std::shared_ptr<UIView> card = std::make_shared<UIView>();
    std::shared_ptr<UITapGestureRecognizer> cardTap = std::make_shared<UITapGestureRecognizer>();
    std::shared_ptr<AttributedLabel> label = std::make_shared<AttributedLabel>();
    LinkListener listener;
    int cardTaps = 0;
};

TEST_F(RichLabelTest, ATapOnALinkOrPhoneNumberReachesTheDelegateAndATapBesideGoesOn) {
    ASSERT_EQ(label->links().size(), 2u);
    // The links are drawn in the link attributes, the rest in the label's own.
    EXPECT_EQ(label->attributedText()->attributesAtIndex(4).foregroundColor, label->linkAttributes().foregroundColor);
    EXPECT_FALSE(label->attributedText()->attributesAtIndex(0).foregroundColor);

    TouchScreen& screen = TouchScreen::current();
    screen.tap(pointAt(6));
    screen.tap(pointAt(25));
    world.clock().advance(1s);
    EXPECT_EQ(listener.heard, (std::vector<std::string>{"tap url http://www.quelto.cn", "tap tel 13812345678"}));
    EXPECT_EQ(cardTaps, 0) << "a tap on a link is the label's";

    screen.tap(pointAt(0));                         // on plain text
    screen.tap(CGPointMake(10 + 290, 100 + 30));    // past the end of the line
    world.clock().advance(1s);
    EXPECT_EQ(listener.heard.size(), 2u);
    EXPECT_EQ(cardTaps, 2);
}

TEST_F(RichLabelTest, ALongPressNamesTheLinkUnderTheFingerAfterItsDuration) {
    TouchScreen& screen = TouchScreen::current();
    screen.touchDown(pointAt(20));
    world.clock().advance(400ms);
    EXPECT_TRUE(listener.heard.empty());
    world.clock().advance(100ms);
    screen.touchUp();
    screen.touchDown(pointAt(8));
    world.clock().advance(500ms);
    screen.touchUp();
    screen.touchDown(pointAt(0));
    world.clock().advance(500ms);
    screen.touchUp();
    world.clock().advance(1s);
    const std::string plain = "press at " + std::to_string(static_cast<int>(pointAt(0).x - 10));
    EXPECT_EQ(listener.heard, (std::vector<std::string>{"press tel 13812345678", "press url http://www.quelto.cn", plain}));
    EXPECT_EQ(cardTaps, 0);

    // Links added in code and the styled text's own link attribute count too.
    TextAttributes linked;
    linked.link = "https://quelto.cn/terms";
    NSAttributedString agreement("同意", {});
    agreement.appendAttributedString(NSAttributedString("用户协议", linked));
    label->setAttributedText(agreement);
    label->addLinkToPhoneNumber("10086", NSMakeRange(0, 1));
    ASSERT_EQ(label->links().size(), 2u);
    EXPECT_EQ(label->linkAtPoint(CGPointMake(15 * 3, 20))->URL, "https://quelto.cn/terms");
    EXPECT_EQ(label->linkAtPoint(CGPointMake(5, 20))->phoneNumber, "10086");
    EXPECT_FALSE(label->linkAtPoint(CGPointMake(22, 20)));
    EXPECT_FALSE(label->linkAtPoint(CGPointMake(15 * 3, 2))) << "above the centred line";
}

struct LimitedDelegate : UITextFieldDelegate {
    bool textFieldShouldChangeCharactersInRangeReplacementString(UITextField* field, NSRange range,
                                                                 const std::string& text) override {
        return UTF16::length(field->text()) - range.length + UTF16::length(text) <= 10;
    }
};

TEST_F(WorldTest, TypingAndPasteReplaceTheSelectionThroughTheDelegate) {
    UITextField field;
    LimitedDelegate limit;
    field.setDelegate(&limit);
    field.setText("你好世界");
    EXPECT_EQ(field.selectedRange(), NSMakeRange(4, 0)) << "the caret follows text set in code";

    field.setSelectedRange(NSMakeRange(1, 2));
    EXPECT_TRUE(field.insertText("们"));
    EXPECT_EQ(field.text(), "你们界");
    EXPECT_EQ(field.selectedRange(), NSMakeRange(2, 0));

    UIPasteboard::generalPasteboard().setString("大家好");
    EXPECT_TRUE(field.paste());
    EXPECT_EQ(field.text(), "你们大家好界");
    EXPECT_EQ(field.selectedRange(), NSMakeRange(5, 0));
    UIPasteboard::generalPasteboard().setString("一二三四五");
    EXPECT_FALSE(field.paste()) << "a paste past the limit is refused whole";
    EXPECT_EQ(field.text(), "你们大家好界");

    // Backspace takes the selection, else the character before the caret, never half of one.
    field.setText("a😀b");
    field.setSelectedRange(NSMakeRange(2, 0));  // inside the emoji's surrogate pair
    EXPECT_EQ(field.selectedRange(), NSMakeRange(1, 0));
    field.setSelectedRange(NSMakeRange(3, 0));
    EXPECT_TRUE(field.deleteBackward());
    EXPECT_EQ(field.text(), "ab");
    field.setSelectedRange(NSMakeRange(0, 99));
    EXPECT_EQ(field.selectedRange(), NSMakeRange(0, 2));
    EXPECT_TRUE(field.deleteBackward());
    EXPECT_EQ(field.text(), "");

    UITextView view;
    view.setText("早上好");
    view.setSelectedRange(NSMakeRange(0, 0));
    UIPasteboard::generalPasteboard().setString("大家");
    EXPECT_TRUE(view.paste());
    EXPECT_TRUE(view.setMarkedText("wan"));
    EXPECT_EQ(view.text(), "大家wan早上好");
    EXPECT_EQ(view.selectedRange(), NSMakeRange(5, 0));
}

TEST_F(WorldTest, ATextViewGrowsWithItsTextInsideItsInsets) {
    UITextView view(CGRectMake(0, 0, 110, 36));
    view.setFont(UIFont::systemFontOfSize(10));
    const double oneLine = view.sizeThatFits(CGSizeMake(110, CGFLOAT_MAX)).height;
    EXPECT_DOUBLE_EQ(oneLine, view.font().lineHeight() + 16) << "an empty view is one line high";
    // 100 pt of room inside the padding: ten characters a line.
    view.setText("一二三四五六七八九十");
    EXPECT_DOUBLE_EQ(view.sizeThatFits(CGSizeMake(110, CGFLOAT_MAX)).height, oneLine);
    view.setText("一二三四五六七八九十一");
    EXPECT_DOUBLE_EQ(view.sizeThatFits(CGSizeMake(110, CGFLOAT_MAX)).height, oneLine + view.font().lineHeight());
    view.setTextContainerInset(UIEdgeInsetsMake(4, 0, 4, 0));
    EXPECT_DOUBLE_EQ(view.sizeThatFits(CGSizeMake(110, CGFLOAT_MAX)).height, 2 * view.font().lineHeight() + 8);
}

}  // namespace
}  // namespace quelto
