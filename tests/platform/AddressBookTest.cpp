// The address-book stand-in: the vCard file a person keeps in the app home, read within bounds,
// and the question the system asks before the book is read.

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "foundation/DispatchQueue.h"
#include "foundation/FileManager.h"
#include "services/AddressBook.h"
#include "services/VCardReader.h"
#include "support/AllocatedBytes.h"
#include "support/TestWorld.h"

namespace quelto {
namespace {

// Five cards stand in one text with differing line ends, letter case and grouping, and the fields
// read from them are compared one by one. The item1. in front of TEL and the tel: in front of a
// number fall away, while spaces, hyphens and brackets inside a number stay, so +86 139-0013-9006
// comes back as it went in.
TEST(VCardReaderTest, CardsGiveTheirNamesAndEveryNumberAsWritten) {
    const std::string text =
        "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:张伟\r\nN:张;伟;;;\r\nTEL;TYPE=CELL:+86 139-0013-9006\r\n"
        "item1.TEL:(010)12345678\r\nEND:VCARD\r\n"
        // No formatted name: a Chinese name runs together, a Latin one is spaced, first name first.
        "BEGIN:VCARD\nN:欧阳;娜娜;;;\nTEL:13900139003\nEND:VCARD\n"
        "begin:vcard\nn:Smith;Anna;Maria;;\ntel;type=home:tel:+1 415 555 0100\nend:vcard\n"
        // A folded name with escapes, and a card without a number.
        "BEGIN:VCARD\nFN:Li\\, Lei\n  (work)\nEND:VCARD\n"
        "BEGIN:VCARD\nFN:No end\nTEL:1\n";
    const VCardReader::Book book = VCardReader::parse(text);
    EXPECT_FALSE(book.error);
    const std::vector<AddressBookContact>& cards = book.contacts;
    // The text has five BEGIN lines but four END lines; the fifth card runs out of text and is
    // dropped without making the book an error. A wrong count has to stop the test here, because
    // the lines below index up to cards[3].
    ASSERT_EQ(cards.size(), 4u) << "a card without END is not one";
    EXPECT_EQ(cards[0].compositeName, "张伟");
    EXPECT_EQ(cards[0].lastName, "张");
    EXPECT_EQ(cards[0].phoneNumbers, (std::vector<std::string>{"+86 139-0013-9006", "(010)12345678"}));
    EXPECT_EQ(cards[1].compositeName, "欧阳娜娜");
    // N puts the family name first, so Smith;Anna;Maria turns into Anna Maria Smith with blanks
    // between the parts, while 欧阳;娜娜 above is joined in the order written and without a blank.
    EXPECT_EQ(cards[2].compositeName, "Anna Maria Smith");
    EXPECT_EQ(cards[2].phoneNumbers, std::vector<std::string>{"+1 415 555 0100"});
    // A fold takes away the line break and one blank after it. The second line starts with two
    // blanks, so one is left to part Lei from (work). The backslash that escapes the comma goes as
    // well.
    EXPECT_EQ(cards[3].compositeName, "Li, Lei (work)");
    EXPECT_TRUE(cards[3].phoneNumbers.empty());
}

// A picture as address books write it into a card: base64, folded into lines of 76.
std::string vcardPhotoLines(std::size_t lines) {
    // The result is a single property over lines + 1 physical lines, so 40 gives 41. It ends with
    // a line break, which lets a caller put the next property straight after it.
    std::string photo = "PHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQSkZJRgABAQAAAQABAAD/2wBDAAgGBgcGBQgHBwcJCQgKDBQNDAsLDBkSEw8UHRofHh0a\r\n";
    for (std::size_t line = 0; line < lines; ++line) {
        // The leading blank makes this line a continuation of PHOTO. Without it the reader would
        // meet a line of its own that has neither a name nor a colon.
        photo += " HBwgJC4nICIsIxwcKDcpLDAxNDQ0Hyc5PTgyPC4zNDL/2wBDAQkJCQwLDBgNDRgyIRwhMjIyMjIy\r\n";
    }
    return photo;
}

// Cards as phones and address books export them; each row is one card read on its own.
TEST(VCardReaderTest, CardsAsPhonesAndAddressBooksWriteThem) {
    // Lines have to be joined before bytes are decoded: the fold in the Google row parts \xE5 from
    // \xBC\xA0, which together are the one character 张. In the note row TEL:110 follows a soft
    // break and so belongs to the note, which is why one number is expected and not two. The byte
    // order mark is a literal of its own because the B of BEGIN would otherwise be taken as a
    // further hex digit of \xBF.
    const struct {
        const char* writer;
        std::string card;
        std::string name;
        std::vector<std::string> numbers;
    } cases[] = {
        {"Android, vCard 2.1 in quoted-printable UTF-8",
         "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=E5=BC=A0;=E4=BC=9F;;;\r\n"
         "FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=E5=BC=A0=E4=BC=9F\r\nTEL;CELL:139-0013-9006\r\n"
         "TEL;HOME:010-12345678\r\nEND:VCARD\r\n",
         "张伟", {"139-0013-9006", "010-12345678"}},
        {"Android, a long name over a soft line break",
         "BEGIN:VCARD\r\nVERSION:2.1\r\nFN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=E6=AC=A7=E9=98=B3=\r\n"
         "=E5=A8=9C=E5=A8=9C\r\nTEL;CELL:13900139003\r\nEND:VCARD\r\n",
         "欧阳娜娜", {"13900139003"}},
        {"Android, only the structured name, quoted-printable",
         "BEGIN:VCARD\r\nVERSION:2.1\r\nN;ENCODING=QUOTED-PRINTABLE;CHARSET=UTF-8:=E6=AC=A7=E9=98=B3;=E5=A8=9C=E5=A8=9C;;;\r\n"
         "TEL;CELL;PREF:+8613900139003\r\nEND:VCARD\r\n",
         "欧阳娜娜", {"+8613900139003"}},
        {"an older Chinese phone, GB2312 in quoted-printable",
         "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=GB2312;ENCODING=QUOTED-PRINTABLE:=D5=C5;=CE=B0\r\n"
         "TEL;CELL;PREF:13900139006\r\nEND:VCARD\r\n",
         "张伟", {"13900139006"}},
        {"an older Chinese phone, GBK with the encoding named alone",
         "BEGIN:VCARD\r\nVERSION:2.1\r\nFN;CHARSET=GBK;QUOTED-PRINTABLE:=c0=ee=c0=d7\r\nTEL;CELL:13900139005\r\nEND:VCARD\r\n",
         "李雷", {"13900139005"}},
        {"Outlook, vCard 2.1 in the system's GB2312 bytes",
         "BEGIN:VCARD\r\nVERSION:2.1\r\nN;LANGUAGE=zh-cn;CHARSET=gb2312:\xCD\xF5;\xB7\xBC\r\n"
         "FN;CHARSET=gb2312:\xCD\xF5\xB7\xBC\r\nTEL;WORK;VOICE:(010) 6552-9988\r\nTEL;CELL;VOICE:139 0013 9007\r\n"
         "X-MS-OL-DEFAULT-POSTAL-ADDRESS:0\r\nEND:VCARD\r\n",
         "王芳", {"(010) 6552-9988", "139 0013 9007"}},
        {"Apple Contacts, vCard 3.0 with grouped numbers and a photo",
         "BEGIN:VCARD\r\nVERSION:3.0\r\nPRODID:-//Apple Inc.//macOS 14.0//EN\r\nN:赵;敏;;;\r\nFN:赵敏\r\n"
         "item1.TEL;type=pref:+86 139 0013 9005\r\nitem1.X-ABLabel:_$!<Mobile>!$_\r\n" + vcardPhotoLines(40) +
         "TEL;type=CELL;type=VOICE:138 0013 8001\r\nEND:VCARD\r\n",
         "赵敏", {"+86 139 0013 9005", "138 0013 8001"}},
        {"Google export, vCard 3.0 folded at 75 bytes, within a character",
         "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Anna Maria \xE5\r\n \xBC\xA0 Smith\r\nN:Smith;Anna;Maria;;\r\n"
         "TEL;TYPE=CELL:+1 415-555-0100\r\nitem1.TEL:+86 10 6552 9988\r\nitem1.X-ABLABEL:Work\r\n"
         "CATEGORIES:myContacts\r\nEND:VCARD\r\n",
         "Anna Maria 张 Smith", {"+1 415-555-0100", "+86 10 6552 9988"}},
        {"vCard 4.0, telephone addresses with parameters",
         "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:陈杰\r\nTEL;VALUE=uri;TYPE=\"voice,work\":tel:+86-10-6552-9988;ext=102\r\n"
         "TEL;VALUE=uri;PREF=1;TYPE=cell:TEL:+86-139-0013-9002\r\nEND:VCARD\r\n",
         "陈杰", {"+86-10-6552-9988", "+86-139-0013-9002"}},
        {"a file that starts with a byte order mark",
         "\xEF\xBB\xBF" "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:刘洋\r\nTEL:13900139006\r\nEND:VCARD\r\n",
         "刘洋", {"13900139006"}},
        {"a note over a soft line break whose next line looks like a number",
         "BEGIN:VCARD\r\nVERSION:2.1\r\nFN:Tom\r\nNOTE;ENCODING=QUOTED-PRINTABLE:call me at=\r\nTEL:110\r\n"
         "TEL:13900139002\r\nEND:VCARD\r\n",
         "Tom", {"13900139002"}},
        {"bytes that are no UTF-8 and an unknown charset",
         "BEGIN:VCARD\r\nFN;CHARSET=X-UNKNOWN:Li \xC3\r\nTEL:13900139002\r\nEND:VCARD\r\n",
         "Li \xEF\xBF\xBD", {"13900139002"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.writer);
        const VCardReader::Book book = VCardReader::parse(c.card);
        EXPECT_FALSE(book.error);
        // The checks below index contacts[0], so a wrong count ends the whole test here and the
        // rows after it do not run; the trace names the row that failed.
        ASSERT_EQ(book.contacts.size(), 1u);
        EXPECT_EQ(book.contacts[0].compositeName, c.name);
        EXPECT_EQ(book.contacts[0].phoneNumbers, c.numbers);
    }
}

// `text` (UTF-8, each character in the Basic Multilingual Plane) as UTF-16 in either byte order,
// after its byte order mark.
std::string utf16WithMark(const std::string& text, bool bigEndian) {
    // The two bytes of the mark are U+FEFF in the chosen order, and neither is zero, so building
    // the string from a plain literal keeps both.
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (std::size_t at = 0; at < text.size();) {
        const auto lead = static_cast<unsigned char>(text[at]);
        // The lead byte tells the length: below 0x80 one byte, below 0xE0 two, anything else
        // three. A four-byte character would be cut wrongly here, hence the limit to the Basic
        // Multilingual Plane, and the text must not end in the middle of a character, as the loop
        // below reads the bytes that follow.
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : 3;
        // The mask leaves the payload bits of the lead byte, and each following byte adds six
        // more. For 张, E5 BC A0, the unit starts as 0x5, becomes 0x17C and ends as 0x5F20.
        unsigned unit = length == 1 ? lead : length == 2 ? lead & 0x1F : lead & 0x0F;
        for (std::size_t i = 1; i < length; ++i) {
            unit = unit << 6 | (static_cast<unsigned char>(text[at + i]) & 0x3F);
        }
        const char high = static_cast<char>(unit >> 8);
        const char low = static_cast<char>(unit & 0xFF);
        // Braces build a string of exactly two chars, so the zero high byte of an ASCII character
        // is kept: B becomes 42 00 in little-endian order and 00 42 in big-endian order.
        bytes += bigEndian ? std::string{high, low} : std::string{low, high};
        at += length;
    }
    return bytes;
}

// Books as people keep them, past what the exports write: saved again by other tools, joined
// from two exports, saved as "Unicode".
TEST(VCardReaderTest, BooksSavedAgainJoinedOrInUTF16AreRead) {
    const std::string zhang = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:张伟\r\nTEL:13900139006\r\nEND:VCARD\r\n";
    const std::string wang = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:王芳\r\nTEL:13900139003\r\nEND:VCARD\r\n";
    const std::string mark = "\xEF\xBB\xBF";
    std::string savedAgain = zhang + wang;
    // After the insertion at a position the text there reads CR CR LF, so the search goes on three
    // bytes further. Going on by one would find the same CR LF again and the loop would not end.
    for (std::size_t at = savedAgain.find("\r\n"); at != std::string::npos; at = savedAgain.find("\r\n", at + 3)) {
        savedAgain.insert(at, "\r");
    }
    std::string crAlone = zhang + wang;
    std::erase(crAlone, '\n');
    // Dropping the last two bytes takes away the final CR LF, so joining another export gives the
    // line END:VCARDBEGIN:VCARD, or the same with a byte order mark in the middle. Both cards must
    // still come out.
    const std::string zhangUnended = zhang.substr(0, zhang.size() - 2);
    const struct {
        const char* what;
        std::string text;
        std::vector<std::string> names;
    } cases[] = {
        {"lines ending CR CR LF", savedAgain, {"张伟", "王芳"}},
        {"two exports joined, each with its byte order mark", mark + zhang + mark + wang, {"张伟", "王芳"}},
        {"an export without a break after its end, joined to another", zhangUnended + wang, {"张伟", "王芳"}},
        {"the same with the other's byte order mark", mark + zhangUnended + mark + wang, {"张伟", "王芳"}},
        {"lines ending CR alone", crAlone, {"张伟", "王芳"}},
        {"two byte order marks at the start", mark + mark + zhang + wang, {"张伟", "王芳"}},
        {"UTF-16, little-endian", utf16WithMark(zhang + wang, false), {"张伟", "王芳"}},
        {"UTF-16, big-endian", utf16WithMark(zhang + wang, true), {"张伟", "王芳"}},
        {"two UTF-16 exports joined", utf16WithMark(zhang, false) + utf16WithMark(wang, false),
         {"张伟", "王芳"}},
        {"UTF-16 with lines ending CR CR LF", utf16WithMark(savedAgain, false), {"张伟", "王芳"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const VCardReader::Book book = VCardReader::parse(c.text);
        EXPECT_FALSE(book.error);
        std::vector<std::string> names;
        for (const AddressBookContact& contact : book.contacts) {
            names.push_back(contact.compositeName);
            EXPECT_EQ(contact.phoneNumbers.size(), 1u);
        }
        // Comparing the whole list checks count and order together, so no index has to be guarded,
        // and a book that came back empty fails here instead of passing the loop unnoticed.
        EXPECT_EQ(names, c.names);
    }
}

// A line may be folded anywhere, also before its colon; a card whose only number is folded so
// keeps it.
TEST(VCardReaderTest, LinesFoldedAnywhereAreJoinedBeforeTheyAreRead) {
    // The rows hold just the inside of a card; the loop puts BEGIN, VERSION and END around them.
    // Each break falls at a spot where reading line by line would lose something: TE and L make
    // TEL, and =E8=8 with A=B3 makes the three bytes of 芳. In the quoted label the colon after
    // home stands inside quotation marks that close on the next line, so it must not end the
    // parameters.
    const struct {
        const char* where;
        std::string lines;
        std::string name;
        std::string number;
    } cases[] = {
        {"vCard 4.0, inside the name", "FN:陈杰\r\nTE\r\n L;VALUE=uri;TYPE=cell:tel:+86-139-0013-9002\r\n", "陈杰",
         "+86-139-0013-9002"},
        {"inside the parameters", "FN:赵敏\r\nitem1.TEL;ty\r\n pe=pref:+86 139 0013 9005\r\n", "赵敏", "+86 139 0013 9005"},
        {"inside the group", "FN:赵敏\r\nite\r\n m1.TEL;type=pref:+86 139 0013 9005\r\n", "赵敏", "+86 139 0013 9005"},
        {"right before the colon, with a tab", "FN:Tom\r\nTEL;TYPE=CELL\r\n\t:13900139006\r\n", "Tom", "13900139006"},
        {"a colon quoted across a fold", "FN:Tom\r\nTEL;X-LABEL=\"home:\r\n  2nd\":13900139006\r\n", "Tom", "13900139006"},
        {"inside BEGIN and the formatted name",
         "FN:x\r\nEND:VCARD\r\nBEG\r\n IN:VC\r\n ARD\r\nF\r\n N:刘\r\n 洋\r\nTEL:13900139007\r\n", "刘洋", "13900139007"},
        {"inside the quoted-printable parameter and over a soft break",
         "FN;CHARSET=UTF-8;ENCODING=QUOTED-\r\n PRINTABLE:=E5=BC=A0=\r\n=E4=BC=9F\r\nTEL:13900139003\r\n", "张伟",
         "13900139003"},
        {"inside a quoted-printable escape", "N;ENCODING=QUOTED-PRINTABLE:=E7=8E=8B;=E8=8\r\n A=B3;;;\r\nTEL:13900139003\r\n",
         "王芳", "13900139003"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        const VCardReader::Book book = VCardReader::parse("BEGIN:VCARD\r\nVERSION:3.0\r\n" + c.lines + "END:VCARD\r\n");
        EXPECT_FALSE(book.error);
        ASSERT_FALSE(book.contacts.empty());
        // The last card is the one under test. The row that folds BEGIN first closes the card
        // opened around it, named x, and then starts a second one, so its book holds more than a
        // single contact.
        EXPECT_EQ(book.contacts.back().compositeName, c.name);
        EXPECT_EQ(book.contacts.back().phoneNumbers, std::vector<std::string>{c.number});
    }
}

// Phones in China write a card in GBK without naming it; a card whose bytes are not UTF-8 and
// name no charset is read as GB18030, each card on its own.
TEST(VCardReaderTest, ACardOfOtherBytesThanUTF8WithoutACharsetReadsAsGB18030) {
    // The charset is settled per card and not per value. The third card shows why: D0 BB D2 BB
    // alone passes as two UTF-8 letters, but B7 BC in its N line cannot start a character, so the
    // whole card is taken as GB18030 and the name reads 谢一.
    const std::string text =
        // 张伟, 张;伟 in GBK.
        "BEGIN:VCARD\r\nVERSION:2.1\r\nFN:\xD5\xC5\xCE\xB0\r\nN:\xD5\xC5;\xCE\xB0;;;\r\nTEL;CELL:13900139006\r\nEND:VCARD\r\n"
        // A UTF-8 card beside it stays UTF-8.
        "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:王芳\r\nTEL:13900139003\r\nEND:VCARD\r\n"
        // 谢一 in GBK is also UTF-8 ("лһ"), but the card's structured name (谢;一芳) is not.
        "BEGIN:VCARD\r\nVERSION:2.1\r\nFN:\xD0\xBB\xD2\xBB\r\nN:\xD0\xBB;\xD2\xBB\xB7\xBC\r\nTEL:13900139002\r\nEND:VCARD\r\n"
        // Only the quoted-printable name without a charset (李雷) is GBK; the named one stays.
        "BEGIN:VCARD\r\nVERSION:2.1\r\nN;ENCODING=QUOTED-PRINTABLE:=C0=EE;=C0=D7\r\n"
        "FN;CHARSET=UTF-8:Li \xC3\r\nTEL:13900139005\r\nEND:VCARD\r\n";
    const VCardReader::Book book = VCardReader::parse(text);
    EXPECT_FALSE(book.error);
    ASSERT_EQ(book.contacts.size(), 4u);
    EXPECT_EQ(book.contacts[0].compositeName, "张伟");
    EXPECT_EQ(book.contacts[0].firstName, "伟");
    EXPECT_EQ(book.contacts[1].compositeName, "王芳");
    EXPECT_EQ(book.contacts[2].compositeName, "谢一");
    EXPECT_EQ(book.contacts[2].firstName, "一芳");
    EXPECT_EQ(book.contacts[3].lastName, "李");
    // This name states UTF-8 itself, so the guess made for the rest of its card does not touch it.
    // The lone C3 lacks its second byte and becomes U+FFFD, written EF BF BD.
    EXPECT_EQ(book.contacts[3].compositeName, "Li \xEF\xBF\xBD");
}

// What goes inside must end with a line break, or END would run into its last line and the card
// would not be closed.
std::string vcardCards(std::size_t count, const std::string& inside) {
    std::string text;
    for (std::size_t card = 0; card < count; ++card) {
        text += "BEGIN:VCARD\n" + inside + "END:VCARD\n";
    }
    return text;
}

std::string vcardNumbers(std::size_t count) {
    std::string text;
    for (std::size_t number = 0; number < count; ++number) {
        // Starting at 1000 keeps the ending at four digits for up to 9000 numbers: the first is
        // 13900131000, the third 13900131002. They all differ, so the count on a card does not
        // hang on how equal numbers are treated.
        text += "TEL:1390013" + std::to_string(1000 + number) + "\n";
    }
    return text;
}

// A book past its bound of cards is refused whole, never read in part; one at its bounds is read.
TEST(VCardReaderTest, ABookBeyondABoundIsRefusedWhole) {
    const struct {
        const char* what;
        std::string text;
        bool refused;
    } cases[] = {
        {"as many cards as may be", vcardCards(VCardReader::kMaxCards, "FN:a\n"), false},
        {"one card more", vcardCards(VCardReader::kMaxCards + 1, "FN:a\n"), true},
        {"a photo far longer than a name", vcardCards(1, "FN:a\n" + vcardPhotoLines(2000)), false},
        {"junk around a card", "\x01\xff:\n:\n;;;\nBEGIN\n" + vcardCards(1, "FN:a\n") + "END:VCARD\n:\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const VCardReader::Book book = VCardReader::parse(c.text);
        EXPECT_EQ(book.error.has_value(), c.refused);
        // Emptiness can stand for refusal because the rows that are not refused hold at least one
        // card. For the refused row it shows that the cards read before the bound was passed are
        // not handed out.
        EXPECT_EQ(book.contacts.empty(), c.refused);
    }
}

// A card past a bound of its own is left out; the cards around it are read, and one at the
// bounds is read whole.
TEST(VCardReaderTest, ACardBeyondABoundIsLeftOutAndTheRestRead) {
    const std::string longest(VCardReader::kMaxValueLength, 'x');
    // Three bytes are left free for the soft-break rows. There the value goes on over two soft
    // breaks, the second on an otherwise empty line: three more x reach kMaxValueLength exactly
    // and are read, four pass it by one. The break characters themselves do not count.
    const std::string longestQuotedPrintable = "ENCODING=QUOTED-PRINTABLE:" + std::string(VCardReader::kMaxValueLength - 3, 'x');
    const struct {
        const char* what;
        std::string inside;
        bool read;
    } cases[] = {
        {"as many numbers on a card as may be", vcardNumbers(VCardReader::kMaxPhones), true},
        {"one number more", vcardNumbers(VCardReader::kMaxPhones + 1), false},
        {"the longest name", "FN:" + longest + "\n", true},
        {"a name one byte longer", "FN:" + longest + "x\n", false},
        {"a name one byte longer, then a short one", "FN:" + longest + "x\nFN:b\n", false},
        {"a number one byte longer, folded", "TEL:" + longest + "\n 1\n", false},
        {"a structured name one byte longer over soft breaks",
         "N;" + longestQuotedPrintable + "=\n=\nxxxx\n", false},
        {"a structured name as long as may be over soft breaks",
         "N;" + longestQuotedPrintable + "=\n=\nxxx\n", true},
        {"a note far longer than a name", "NOTE:" + longest + longest + "\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The odd card is set between two plain ones to show that leaving it out harms neither.
        // Its closing FN:odd replaces an earlier FN within bounds, which is why the longest name
        // is still expected as odd, but it does not save a card in which some value was already
        // too long.
        const std::string text = vcardCards(1, "FN:before\nTEL:13900139002\n") + vcardCards(1, c.inside + "FN:odd\n") +
                                 vcardCards(1, "FN:after\nTEL:13900139003\n");
        const VCardReader::Book book = VCardReader::parse(text);
        EXPECT_FALSE(book.error);
        std::vector<std::string> names;
        for (const AddressBookContact& contact : book.contacts) {
            names.push_back(contact.compositeName);
        }
        EXPECT_EQ(names, c.read ? (std::vector<std::string>{"before", "odd", "after"})
                                : (std::vector<std::string>{"before", "after"}));
        // The card after the odd one must have its own single number, with nothing carried over
        // from a card that was left out halfway.
        EXPECT_EQ(book.contacts.back().phoneNumbers, std::vector<std::string>{"13900139003"});
    }
}

TEST(VCardReaderTest, AHugeTextIsWalkedWithoutKeepingItsLines) {
    const std::string emptyLines(1024 * 1024, '\n');
    const std::string book = vcardCards(1, "FN:a\n" + emptyLines + "TEL:13900139002\n");
    std::vector<AddressBookContact> read;
    // The contacts are moved out to a variable declared before the measured call, so they can be
    // checked afterwards, and those checks come before the skip because they hold in builds that
    // count nothing.
    const std::optional<std::size_t> bytes =
        testing::bytesAllocatedWhile([&] { read = VCardReader::parse(book).contacts; });
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].phoneNumbers.size(), 1u);
    if (!bytes) {
        // The skip leaves the test at once, so the empty optional is not read below.
        GTEST_SKIP() << "allocations are counted under a sanitizer only";
    }
    // The text is over 1 MiB, so a single copy of it would already break the limit of 64 KiB, as
    // would keeping an entry for each of its empty lines.
    EXPECT_LT(*bytes, 64u * 1024) << "a million lines read in a few small strings";
}

// Puts the callback interface of the shared address book behind a plain call, so that a test can
// write a file, load and look at the outcome. The book is the one from defaultAddressBook(), so
// contacts or a status set in a test stay in force for its later loads.
class AddressBookTest : public testing::WorldTest {
protected:
    struct Loaded {
        std::vector<AddressBookContact> contacts;
        std::optional<std::string> error;
        bool onMainThread = false;
    };

    static AddressBook& book() { return AddressBook::defaultAddressBook(); }

    std::optional<Loaded> load() {
        std::optional<Loaded> loaded;
        book().loadContacts([&](std::vector<AddressBookContact> contacts, std::optional<std::string> error) {
            // The thread is asked about inside the callback, since afterwards it could no longer
            // be told where the answer arrived.
            loaded = Loaded{std::move(contacts), std::move(error), DispatchQueue::main().isCurrent()};
        });
        // The world is run until the callback has come. This is an EXPECT because the ASSERT
        // macros return without a value and cannot stand in a function that returns one; the
        // caller gets an empty optional if no answer came.
        EXPECT_TRUE(world.runUntil([&] { return loaded.has_value(); }));
        return loaded;
    }
};

TEST_F(AddressBookTest, TheFileInTheHomeGivesTheContactsWithNumbersOnTheMainThread) {
    ASSERT_TRUE(FileManager::writeAtomically(AddressBook::bookFile(),
                                       "BEGIN:VCARD\nFN:王芳\nTEL:13900139003\nEND:VCARD\n"
                                       "BEGIN:VCARD\nFN:没有号码\nEND:VCARD\n"));
    const std::optional<Loaded> loaded = load();
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(loaded->onMainThread);
    EXPECT_FALSE(loaded->error);
    // The second card has no number and is missing here, although the parser does return such
    // cards. Leaving them out is thus the work of the address book and not of the reader.
    ASSERT_EQ(loaded->contacts.size(), 1u);
    EXPECT_EQ(loaded->contacts[0].compositeName, "王芳");
    EXPECT_EQ(book().contactsQuestion().questionsAsked(), 1) << "the first reading asks";
    EXPECT_EQ(AddressBook::authorizationStatus(), AVAuthorizationStatus::Authorized);
}

// The steps build on each other in one world: no file, a file too large, a file with too many
// cards, contacts handed in, and last a refusal. The order matters, since each step is checked
// against what the one before left behind.
TEST_F(AddressBookTest, ARefusalOrAnOversizedFileIsAnErrorAndNoFileAnEmptyBook) {
    EXPECT_TRUE(load()->contacts.empty()) << "no file, no contacts";
    EXPECT_FALSE(load()->error);

    ASSERT_TRUE(FileManager::writeAtomically(AddressBook::bookFile(), std::string(AddressBook::kMaxFileSize + 1, ' ')));
    EXPECT_TRUE(load()->error);

    // These cards carry a number, so the empty result cannot come from the rule that drops
    // contacts without one.
    ASSERT_TRUE(FileManager::writeAtomically(AddressBook::bookFile(), vcardCards(VCardReader::kMaxCards + 1, "TEL:1\n")));
    const std::optional<Loaded> beyond = load();
    EXPECT_TRUE(beyond->error) << "a book past the reader's bounds is refused as a file too large is";
    EXPECT_TRUE(beyond->contacts.empty());

    // The file with too many cards still lies in the home, so a single contact and no refusal
    // shows that it is not consulted any more.
    book().setContacts(std::vector<AddressBookContact>{{"", "", "", "赵敏", {"13900139005"}}});
    EXPECT_EQ(load()->contacts.size(), 1u) << "contacts handed in stand for the file";

    // The contacts handed in are still set, so this also shows that a denied status comes before
    // them: the load gives an error and no contacts.
    book().contactsQuestion().setStatus(AVAuthorizationStatus::Denied);
    const std::optional<Loaded> refused = load();
    EXPECT_TRUE(refused->error);
    EXPECT_TRUE(refused->contacts.empty());
}

}  // namespace
}  // namespace quelto
