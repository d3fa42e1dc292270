/*
 * Checks text measurement from the advance of a single character up to wrapped lines, label sizes
 * and UTF-16 cuts. Many expectations come from a second route instead of a constant: layouts of
 * plain text, remembered or not, are compared with those of an attributed string in the same font,
 * and UTF-16 lengths with the size of the real conversion. freshLines, plainLines and described
 * turn lines into strings, so one comparison covers text, width and height. Expected widths lean
 * on a wide character taking exactly one em, which makes wrapping countable by hand. The tests
 * share only the constant kUnusualSequences, so none relies on another having run first.
 */
#include <gtest/gtest.h>
#include <unicode/uchar.h>

#include <atomic>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <utility>

#include "foundation/UTF16.h"
#include "ui/NSStringDrawing.h"
#include "ui/TextLayoutMemo.h"
#include "ui/UIFont.h"
#include "ui/UILabel.h"

namespace quelto {
namespace {

TEST(UIFontTest, WideCharactersTakeOneEmAndTheRestComeFromTheTable) {
    const UIFont font = UIFont::systemFontOfSize(20);
    EXPECT_DOUBLE_EQ(font.advance(U'中'), 20);
    EXPECT_DOUBLE_EQ(font.advance(U'，'), 20);
    EXPECT_DOUBLE_EQ(font.advance(U'😀'), 20);
    EXPECT_GT(font.advance(U'W'), font.advance(U'i'));
    EXPECT_LT(font.advance(U'a'), 20);
    EXPECT_EQ(font.advance(U'\u0301'), 0);  // a combining accent adds no width
    EXPECT_GT(UIFont::boldSystemFontOfSize(20).advance(U'a'), font.advance(U'a'));
    // Characters measured without asking ICU: every one of them is wide and has an advance.
    for (const auto& [first, last] : {std::pair{0x3000, 0x3029}, {0x4E00, 0x9FFF}, {0xFF01, 0xFF5E}}) {
        // Both ends of a range are included. The first one stops just before U+302A, a nonspacing
        // mark that would fail the category check below.
        for (UChar32 character = first; character <= last; ++character) {
            const auto width = u_getIntPropertyValue(character, UCHAR_EAST_ASIAN_WIDTH);
            // The ASSERT forms stop at the first bad character; the middle range alone has 20,992
            // of them, and a broken rule would otherwise report each one.
            ASSERT_TRUE(width == U_EA_WIDE || width == U_EA_FULLWIDTH) << character;
            // Controls, format characters and combining marks must be absent, because a range
            // taken as one em throughout would give width to characters that have none.
            ASSERT_EQ(U_GET_GC_MASK(character) & (U_GC_CC_MASK | U_GC_CF_MASK | U_GC_MN_MASK | U_GC_ME_MASK), 0);
            ASSERT_DOUBLE_EQ(font.advance(static_cast<char32_t>(character)), 20) << character;
        }
    }
    // The descender counts as negative below the baseline, so subtracting it adds its depth to the
    // ascender.
    EXPECT_DOUBLE_EQ(font.lineHeight(), font.ascender() - font.descender());
    // At size 20 this is 1.448 times the size. The tolerance absorbs the rounding of the
    // floating-point arithmetic.
    EXPECT_NEAR(font.lineHeight(), 28.96, 1e-9);
}

TEST(NSStringDrawingTest, AGraphemeClusterIsMeasuredAsOneCharacter) {
    const UIFont font = UIFont::systemFontOfSize(20);
    struct Case {
        const char* name;
        std::string text;
        double width;
    };
    // Widths are for size 20, so one em is 20. The family is three wide emoji held together by
    // joiners: added up one by one they would give 60, but as one cluster they take 20. The accent
    // adds nothing to its letter, and the last case shows that separate characters still add up.
    const Case cases[] = {
        {"family", "\U0001F468\u200D\U0001F469\u200D\U0001F467", 20},
        {"flag", "\U0001F1E8\U0001F1F3", 20},
        {"skin tone", "\U0001F44D\U0001F3FD", 20},
        {"keycap", "1\uFE0F\u20E3", 20},
        {"emoji-style heart", "\u2764\uFE0F", 20},
        {"accent", "e\u0301", font.advance(U'e')},
        {"ordinary text", "\u4E2Da1", 20 + font.advance(U'a') + font.advance(U'1')},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // The UTF-8 text and its UTF-16 form must give the same width, so cluster handling has to
        // agree between the two entry points.
        EXPECT_DOUBLE_EQ(NSStringDrawing::widthOfText(test.text, font), test.width);
        EXPECT_DOUBLE_EQ(font.advance(UTF16::fromUTF8(test.text)), test.width);
    }
    // Two families in a box one em and a bit wide: one per line, never split.
    const std::string family = cases[0].text;
    // One family takes 20 of the 25 points and a second would need 40, so the break has to fall
    // between the clusters and not at a joiner inside one.
    const auto lines = NSStringDrawing::lines(family + family, font, CGSizeMake(25, CGFLOAT_MAX), {});
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, family);
    EXPECT_DOUBLE_EQ(lines[1].width, 20);
}

TEST(NSStringDrawingTest, BreaksChineseBetweenCharactersAndLatinBetweenWords) {
    const UIFont font = UIFont::systemFontOfSize(10);
    const NSStringDrawing::Layout wrap{};
    // Ten Chinese characters in a 45 pt box: four per line.
    const auto chinese = NSStringDrawing::lines("一二三四五六七八九十", font, CGSizeMake(45, CGFLOAT_MAX), wrap);
    // Each character is 10 wide: four take 40 and a fifth would reach 50, so ten characters split
    // into 4, 4 and 2.
    ASSERT_EQ(chinese.size(), 3u);
    EXPECT_EQ(chinese[0].text, "一二三四");
    EXPECT_DOUBLE_EQ(chinese[0].width, 40);

    const double hello = NSStringDrawing::widthOfText("hello", font);
    const double world = NSStringDrawing::widthOfText("world", font);
    // The box holds the wider word with one point to spare, so either word fits alone but not
    // both. If the space after "hello" counted towards the width, it could push the line over the
    // limit.
    const auto latin = NSStringDrawing::lines("hello world", font, CGSizeMake(std::max(hello, world) + 1, CGFLOAT_MAX), wrap);
    ASSERT_EQ(latin.size(), 2u);
    // The space stays in the text of the line it ends, so joining the lines gives back the whole
    // string, although the width leaves it out.
    EXPECT_EQ(latin[0].text, "hello ");
    EXPECT_DOUBLE_EQ(latin[0].width, hello);  // the trailing space does not count
    EXPECT_EQ(latin[1].text, "world");
}

TEST(NSStringDrawingTest, AWordWiderThanTheBoxBreaksBetweenCharactersAndHardBreaksStay) {
    const UIFont font = UIFont::systemFontOfSize(10);
    const auto lines = NSStringDrawing::lines("abcdefghij\n中", font,
                                              CGSizeMake(NSStringDrawing::widthOfText("abcd", font), CGFLOAT_MAX), {});
    // The box is exactly as wide as "abcd", and a line equal to the box still fits. The ten
    // letters take three lines, and the newline starts a fourth for the Chinese character even if
    // the third has room left.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].text, "abcd");
    EXPECT_EQ(lines[3].text, "中");
}

TEST(NSStringDrawingTest, TheHeightLimitKeepsTheLinesThatFit) {
    const UIFont font = UIFont::systemFontOfSize(10);
    // The last field is the limit on the number of lines, and 0 means no limit, so only the height
    // cuts the text here.
    const NSStringDrawing::Layout truncating{NSStringDrawingUsesLineFragmentOrigin | NSStringDrawingTruncatesLastVisibleLine,
                                             NSLineBreakMode::ByWordWrapping, 0};
    // The text needs three lines at this width, but 2.5 line heights hold only two whole ones. The
    // half that is left over must not show up in the returned height.
    const CGRect rect = NSStringDrawing::boundingRectWithSize("一二三四五六七八九十", CGSizeMake(45, font.lineHeight() * 2.5),
                                                              font, truncating);
    EXPECT_DOUBLE_EQ(rect.size.height, font.lineHeight() * 2);
    // Empty text has no size at all, not the height of one blank line.
    EXPECT_EQ(NSStringDrawing::boundingRectWithSize("", CGSizeMake(45, 100), font, truncating).size, CGSize{});

    // A box as high as its lines, that height kept in single precision as row heights are.
    const UIFont body = UIFont::systemFontOfSize(15);
    std::string text = "一";
    // The text gains its next line in the loop's step, after the body has run, so it has exactly
    // count lines whenever it is measured.
    for (std::size_t count = 1; count <= 40; ++count, text += "\n一") {
        const auto whole = NSStringDrawing::lines(text, body, CGSizeMake(300, CGFLOAT_MAX), truncating);
        // Rounding to float can leave the height slightly below the double it came from. A strict
        // comparison would then drop the last line, so the layout has to tolerate that small loss.
        const float kept = static_cast<float>(NSStringDrawing::sizeOfLines(whole, 300).height);
        EXPECT_EQ(NSStringDrawing::lines(text, body, CGSizeMake(300, kept), truncating).size(), count);
    }
}

// The lines of plain text as styled text lays them out, which is measured afresh every time.
std::vector<std::string> freshLines(const std::string& text, const UIFont& font, CGSize size,
                                    NSStringDrawing::Layout layout) {
    // The font goes into the attributes as well, so that the styled text is measured in the same
    // font as the plain text it is compared with.
    TextAttributes attributes;
    attributes.font = font;
    std::vector<std::string> result;
    for (const TextLine& line : NSStringDrawing::lines(NSAttributedString(text, attributes), font, size, layout)) {
        result.push_back(line.text + " " + std::to_string(line.width) + " " + std::to_string(line.height));
    }
    return result;
}

// Uses the same format as freshLines. The two must change together, or equal layouts would compare
// as different.
std::vector<std::string> described(const std::vector<TextLine>& lines) {
    std::vector<std::string> result;
    for (const TextLine& line : lines) {
        result.push_back(line.text + " " + std::to_string(line.width) + " " + std::to_string(line.height));
    }
    return result;
}

std::vector<std::string> plainLines(const std::string& text, const UIFont& font, CGSize size,
                                    NSStringDrawing::Layout layout) {
    return described(NSStringDrawing::lines(text, font, size, layout));
}

TEST(NSStringDrawingTest, MeasuringAgainGivesTheSameLinesAndSeesEveryChangedInput) {
    const std::string text = "周末有人一起打球吗？ Great hike today with the whole team! 地点在学校体育馆";
    const UIFont font = UIFont::systemFontOfSize(15);
    const NSStringDrawing::Layout wrap{NSStringDrawingUsesLineFragmentOrigin, NSLineBreakMode::ByWordWrapping, 0};
    const CGSize box = CGSizeMake(120, CGFLOAT_MAX);
    struct Case {
        const char* name;
        std::string text;
        UIFont font;
        CGSize size;
        NSStringDrawing::Layout layout;
    };
    // The cases vary text, font size, weight, width, height, options, line limit and break mode. A
    // remembered layout looked up without one of these would return the lines of an earlier case.
    // "again" and "first once more" repeat the first input, right after it and after all the
    // others.
    const Case cases[] = {
        {"first", text, font, box, wrap},
        {"again", text, font, box, wrap},
        {"other text", text + "香山的红叶", font, box, wrap},
        {"other size", text, UIFont::systemFontOfSize(17), box, wrap},
        {"bold", text, UIFont::boldSystemFontOfSize(15), box, wrap},
        {"narrower", text, font, CGSizeMake(90, CGFLOAT_MAX), wrap},
        {"lower", text, font, CGSizeMake(120, 40),
         {NSStringDrawingUsesLineFragmentOrigin | NSStringDrawingTruncatesLastVisibleLine,
          NSLineBreakMode::ByWordWrapping, 0}},
        {"two lines", text, font, box, {NSStringDrawingUsesLineFragmentOrigin, NSLineBreakMode::ByWordWrapping, 2}},
        {"by character", text, font, box, {NSStringDrawingUsesLineFragmentOrigin, NSLineBreakMode::ByCharWrapping, 0}},
        {"one line", text, font, box, {0, NSLineBreakMode::ByWordWrapping, 0}},
        {"first once more", text, font, box, wrap},
    };
    // An owner's memo, so small that its layouts are pushed out as the cases go on.
    TextLayoutMemo kept(2);
    for (const Case& test : cases) {
        const std::vector<std::string> fresh =
            freshLines(test.text, test.font, test.size, test.layout);
        EXPECT_EQ(plainLines(test.text, test.font, test.size, test.layout), fresh) << test.name;
        // The same memo serves all the cases, so nine different layouts compete for its two places
        // and a wrong match would show up here.
        EXPECT_EQ(described(*NSStringDrawing::rememberedLines(test.text, test.font, test.size,
                                                              test.layout, kept)),
                  fresh)
            << test.name;
        // Checked after every case, because the limit must hold while entries are being replaced
        // and not just at the end.
        EXPECT_LE(kept.size(), 2u);
    }
}

// A post's few layouts are looked through in place, the app's many found by hash: both are
// shared by the threads that measure, while entries are raised, added and pushed out.
TEST(NSStringDrawingTest, AMemoSharedByThreadsGivesEachTheLinesOfItsOwnText) {
    const UIFont font = UIFont::systemFontOfSize(15);
    const NSStringDrawing::Layout wrap{NSStringDrawingUsesLineFragmentOrigin, NSLineBreakMode::ByWordWrapping, 0};
    const CGSize box = CGSizeMake(120, CGFLOAT_MAX);
    std::vector<std::string> texts;
    std::vector<std::vector<std::string>> expected;
    for (int i = 0; i < 12; ++i) {
        texts.push_back("周末一起去香山看红叶 " + std::to_string(i) + " Great hike today with the whole team");
        // The expected lines are worked out before any thread starts. The threads then only read
        // texts and expected, which needs no lock.
        expected.push_back(freshLines(texts.back(), font, box, wrap));
    }
    // Twelve texts do not fit in three places, so entries keep being pushed out; with 64 places
    // all of them can stay.
    for (const std::size_t capacity : {std::size_t{3}, std::size_t{64}}) {
        TextLayoutMemo kept(capacity);
        std::atomic<int> wrong{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            // t is copied because the loop goes on changing it while the thread runs. The rest is
            // captured by reference and outlives the threads, which are joined in the same scope.
            threads.emplace_back([&, t] {
                for (int round = 0; round < 30; ++round) {
                    // The threads start at texts 0, 5, 10 and 3 (15 modulo 12) and each takes 30
                    // steps, two and a half times round the twelve, so they meet on the same
                    // entries at different moments.
                    const std::size_t i = static_cast<std::size_t>(t * 5 + round) % texts.size();
                    // With three places, another thread may push this entry out while the lines
                    // are still being read below, so the result has to stay valid without its
                    // place in the memo.
                    const auto lines = NSStringDrawing::rememberedLines(texts[i], font, box, wrap, kept);
                    wrong += described(*lines) == expected[i] ? 0 : 1;
                }
            });
        }
        // Joining comes before the count is read and before the memo goes out of scope. Destroying
        // a thread that is still joinable would end the program.
        for (std::thread& thread : threads) {
            thread.join();
        }
        EXPECT_EQ(wrong.load(), 0) << capacity;
        EXPECT_LE(kept.size(), capacity);
    }
}

TEST(NSStringDrawingTest, AShortTextOnOneLineTakesTheSizeItsLinesGive) {
    const UIFont font = UIFont::systemFontOfSize(14);
    // The measured width puts two cases right at the edge: a box of exactly this width, and one
    // half a point narrower in which the text no longer fits on one line.
    const double time = NSStringDrawing::widthOfText("2015-03-20 08:01", font);
    const NSStringDrawing::Layout wrap{NSStringDrawingUsesLineFragmentOrigin, NSLineBreakMode::ByWordWrapping, 0};
    const NSStringDrawing::Layout truncating{
        NSStringDrawingUsesLineFragmentOrigin | NSStringDrawingTruncatesLastVisibleLine, NSLineBreakMode::ByWordWrapping,
        0};
    const NSStringDrawing::Layout clipping{NSStringDrawingUsesLineFragmentOrigin, NSLineBreakMode::ByClipping, 1};
    const CGSize unbounded = CGSizeMake(CGFLOAT_MAX, CGFLOAT_MAX);
    struct Case {
        const char* name;
        std::string text;
        CGSize size;
        NSStringDrawing::Layout layout;
    };
    // Some literals are split, as in "\x01" "c", because a hex escape takes in every hex digit
    // that follows and c is one of them.
    const Case cases[] = {
        {"a time", "2015-03-20 08:01", unbounded, truncating},
        {"a name", "小林", unbounded, truncating},
        {"a title", "周六一起去香山看红叶（12345），好吗？", CGSizeMake(300, 20), truncating},
        {"exactly as wide as the box", "2015-03-20 08:01", CGSizeMake(time, CGFLOAT_MAX), wrap},
        {"a little wider than the box", "2015-03-20 08:01", CGSizeMake(time - 0.5, CGFLOAT_MAX), wrap},
        {"many times wider than the box", "周六一起去香山看红叶（12345），好吗？", CGSizeMake(40, CGFLOAT_MAX), wrap},
        {"clipped in a narrow box", "2015-03-20 08:01", CGSizeMake(20, CGFLOAT_MAX), clipping},
        {"one line without fragments", "2015-03-20 08:01", CGSizeMake(20, 10), {0, NSLineBreakMode::ByWordWrapping, 0}},
        {"no width", "abc", CGSizeMake(0, 0), wrap},
        {"trailing spaces", "abc \t\u00A0", CGSizeMake(100, 100), wrap},
        {"only spaces", "   ", unbounded, wrap},
        {"controls and a soft hyphen", "a\u00ADb\x01" "c", unbounded, wrap},
        {"a hard break", "08:01\n08:02", unbounded, wrap},
        {"an accent", "e\u0301", unbounded, wrap},
        {"an emoji", "\U0001F44D\U0001F3FD 3", unbounded, wrap},
        {"a Japanese sound mark", "\u30AB\u3099", unbounded, wrap},
        {"bad UTF-8", "ab\xFF" "c", unbounded, wrap},
    };
    for (const Case& test : cases) {
        TextAttributes attributes;
        attributes.font = font;
        // The attributed string gives the reference size, so a shortcut for short plain text may
        // save work but must not change the result, whatever the box or the characters.
        const CGRect laidOut =
            NSStringDrawing::boundingRectWithSize(NSAttributedString(test.text, attributes), test.size, font, test.layout);
        EXPECT_EQ(NSStringDrawing::boundingRectWithSize(test.text, test.size, font, test.layout), laidOut) << test.name;
    }
}

TEST(UILabelTest, ShowsItsLinesWithinItsFrameAndSizesToFit) {
    auto label = std::make_shared<UILabel>(CGRectMake(0, 0, 45, 100));
    label->setFont(UIFont::systemFontOfSize(10));
    label->setText("一二三四五六七八九十");
    EXPECT_EQ(label->visibleLines().size(), 1u);  // one line by default
    // Zero lifts the limit on lines. The frame is 100 high, enough for all three lines of this
    // text.
    label->setNumberOfLines(0);
    EXPECT_EQ(label->visibleLines().size(), 3u);
    // The width returned is that of the widest line, four characters of 10, and not the 45 that
    // was offered.
    EXPECT_EQ(label->sizeThatFits(CGSizeMake(45, CGFLOAT_MAX)), CGSizeMake(40, label->font().lineHeight() * 3));
}

// A label shows plain or styled text, never both: setting either replaces the other, however
// often the label is set.
TEST(UILabelTest, SettingTheTextDropsTheStyledTextAndTheReverse) {
    UILabel label;
    label.setText("plain");
    label.setAttributedText(NSAttributedString("styled, and longer than the plain text"));
    EXPECT_EQ(label.text(), "styled, and longer than the plain text");
    // A shorter styled text follows a longer one, so anything left over from the earlier text
    // would show.
    label.setAttributedText(NSAttributedString("short"));
    EXPECT_EQ(label.text(), "short");
    // Removing the styled text leaves the label empty; the plain text set at the start does not
    // come back.
    label.setAttributedText(std::nullopt);
    EXPECT_EQ(label.text(), "");
    EXPECT_FALSE(label.attributedText());

    label.setAttributedText(NSAttributedString("styled"));
    label.setText("plain again");
    EXPECT_FALSE(label.attributedText());
    EXPECT_EQ(label.text(), "plain again");
}

TEST(UTF16Test, CutsNeverSplitASurrogatePair) {
    // The emoji takes two UTF-16 units, one surrogate pair, so the text has 1 + 2 + 1 units.
    EXPECT_EQ(UTF16::length("a😀b"), 4u);
    EXPECT_EQ(UTF16::prefix("a😀b", 2), "a");  // the cut would fall inside the emoji
    EXPECT_EQ(UTF16::prefix("a😀b", 3), "a😀");
    // Offsets count UTF-16 units: a is at 0, the emoji at 1 and 2, and b at 3, so this range
    // covers just the b.
    EXPECT_EQ(UTF16::replace("a😀b", NSMakeRange(3, 1), "c"), "a😀c");
    // A range that runs past the end is cut to what is there, here the two characters after the
    // first.
    EXPECT_EQ(UTF16::substring("中文字", NSMakeRange(1, 100)), "文字");
}

TEST(UTF16Test, LengthCountsTheUnitsTheConversionMakesEvenForBrokenText) {
    for (const std::string text :
         {"", "abc", "中文", "a😀b", "\xef\xbf\xbf\xf4\x8f\xbf\xbf", "\xff\xfe", "a\xe4\xb8", "\xf0\x9f\x98",
          "x\xc0\x80y", "\xc1\xbf", "\xe0\x80\x80", "\xed\xa0\x80", "\xf0\x80\x80\x80", "\xf4\x90\x80\x80",
          "\xf5\x80\x80\x80", "中\x80文", "\xe4\xb8z", "https://quelto.cn/p/1024", "12345678\xff",
          "1234567中文\xe4\xb8", "\xee\x80\x80\xef\xbf", "\xe1\x80\x80\xec\xbf\xbf\xec\xc0\x80"}) {
        // The expected value is what the conversion produces, so the test fixes that the two agree
        // on broken bytes, not how many units such bytes should give.
        EXPECT_EQ(UTF16::length(text), UTF16::fromUTF8(text).size()) << text;
    }
}

// Ill-formed sequences, and well-formed ones that need more than a look at their lead byte.
const std::string kUnusualSequences[] = {
    "\x80", "\xbf", "\xc0\x80", "\xc1\xbf", "\xc3", "\xe4\xb8", "\xe0\x9f\xbf", "\xe0\xa0\x80", "\xed\x9f\xbf",
    "\xed\xa0\x80", "\xef\xbf\xbf", "\xf0\x8f\xbf\xbf", "\xf0\x90\x80\x80", "\xf0\x9f\x98", "\xf3\xbf\xbf\xbf",
    "\xf4\x8f\xbf\xbf", "\xf4\x90\x80\x80", "\xf5\x80\x80\x80", "\xfe", "\xff"};

// Whatever the sequence and wherever it falls in a text long enough to be taken in blocks, even
// inside a character, the length is what the conversion makes.
TEST(UTF16Test, LengthMatchesTheConversionWhereverAnUnusualSequenceFalls) {
    for (const std::string text :
         {"今天和朋友们一起去爬山了，天气很好。", "详情见 https://quelto.cn/p/1024 ，报名请打 138。",
          "Ünïcödé çäñ bé ïñ Látïñ töö, ñötjüst ÄSCÏÏ"}) {
        for (const std::string& sequence : kUnusualSequences) {
            // The position counts bytes and includes the end of the text. Most characters here
            // take two or three bytes, so many insertions split one and leave broken halves on
            // both sides of the sequence.
            for (std::size_t at = 0; at <= text.size(); ++at) {
                std::string changed = text;
                changed.insert(at, sequence);
                ASSERT_EQ(UTF16::length(changed), UTF16::fromUTF8(changed).size()) << changed;
            }
        }
    }
}

// Texts of thousands of characters, long runs of blocks, are counted in full.
TEST(UTF16Test, LengthCountsLongTextsInFull) {
    for (const std::size_t characters : {1000, 1365, 1366, 1400, 5000}) {
        std::string text;
        for (std::size_t i = 0; i < characters; ++i) {
            // Every hundredth character takes two bytes instead of three, which shifts the
            // characters after it by a byte. A text of 1000 characters has 990 × 3 + 10 × 2 = 2990
            // bytes.
            text += i % 100 == 99 ? "é" : "中";
        }
        // Both characters take a single UTF-16 unit, so the length equals the number of
        // characters.
        EXPECT_EQ(UTF16::length(text), characters);
        // A lead byte cut off at the very end still counts as one unit, even after a long run of
        // complete characters.
        EXPECT_EQ(UTF16::length(text + "\xe4"), characters + 1);
    }
}

// Random texts of every kind of character, now and then an unusual sequence, and every piece of
// them: the pieces start and end anywhere, inside characters too.
TEST(UTF16Test, LengthMatchesTheConversionForRandomTextsAndEveryPieceOfThem) {
    const std::string characters[] = {"a", "Z", " ", "7", "é", "ß", "中", "文", "，", "😀", "👍", "🏽"};
    // The fixed seed makes every run build the same texts, so a failure can be repeated.
    std::mt19937 random(20240611);
    for (int round = 0; round < 150; ++round) {
        std::string text;
        // The limit is in bytes, and the last addition may go over it by up to three, since no
        // entry is longer than four bytes.
        while (text.size() < 48) {
            text += random() % 16 == 0 ? kUnusualSequences[random() % std::size(kUnusualSequences)]
                                       : characters[random() % std::size(characters)];
        }
        for (std::size_t begin = 0; begin < text.size(); ++begin) {
            // The end starts at begin, so empty pieces are included. A text of 48 bytes gives 1224
            // pieces, which is why the texts are kept short.
            for (std::size_t end = begin; end <= text.size(); ++end) {
                const std::string piece = text.substr(begin, end - begin);
                ASSERT_EQ(UTF16::length(piece), UTF16::fromUTF8(piece).size()) << piece;
            }
        }
    }
}

}  // namespace
}  // namespace quelto
