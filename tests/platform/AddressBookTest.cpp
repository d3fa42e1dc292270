// The address-book stand-in: the vCard file a person keeps in the app home, read within bounds,
// and the question the system asks before the book is read.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "foundation/DispatchQueue.h"
#include "foundation/FileManager.h"
#include "services/AddressBook.h"
#include "services/VCardReader.h"
#include "support/TestWorld.h"

namespace quelto {
namespace {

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
    const std::vector<AddressBookContact> cards = VCardReader::parse(text);
    ASSERT_EQ(cards.size(), 4u) << "a card without END is not one";
    EXPECT_EQ(cards[0].compositeName, "张伟");
    EXPECT_EQ(cards[0].lastName, "张");
    EXPECT_EQ(cards[0].phoneNumbers, (std::vector<std::string>{"+86 139-0013-9006", "(010)12345678"}));
    EXPECT_EQ(cards[1].compositeName, "欧阳娜娜");
    EXPECT_EQ(cards[2].compositeName, "Anna Maria Smith");
    EXPECT_EQ(cards[2].phoneNumbers, std::vector<std::string>{"+1 415 555 0100"});
    EXPECT_EQ(cards[3].compositeName, "Li, Lei (work)");
    EXPECT_TRUE(cards[3].phoneNumbers.empty());
}

TEST(VCardReaderTest, AHugeOrHostileTextIsReadWithinBounds) {
    std::string card = "BEGIN:VCARD\nFN:" + std::string(100000, 'x') + "\n";
    for (int i = 0; i < 100; ++i) {
        card += "TEL:1390013" + std::to_string(1000 + i) + "\n";
    }
    card += "END:VCARD\n";
    const std::vector<AddressBookContact> cards = VCardReader::parse(card + "\x01\xff:\n:\n;;;\nBEGIN\n");
    ASSERT_EQ(cards.size(), 1u);
    EXPECT_EQ(cards[0].compositeName.size(), VCardReader::kMaxValueLength);
    EXPECT_EQ(cards[0].phoneNumbers.size(), VCardReader::kMaxPhones);
}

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
            loaded = Loaded{std::move(contacts), std::move(error), DispatchQueue::main().isCurrent()};
        });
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
    ASSERT_EQ(loaded->contacts.size(), 1u);
    EXPECT_EQ(loaded->contacts[0].compositeName, "王芳");
    EXPECT_EQ(book().contactsQuestion().questionsAsked(), 1) << "the first reading asks";
    EXPECT_EQ(AddressBook::authorizationStatus(), AVAuthorizationStatus::Authorized);
}

TEST_F(AddressBookTest, ARefusalOrAnOversizedFileIsAnErrorAndNoFileAnEmptyBook) {
    EXPECT_TRUE(load()->contacts.empty()) << "no file, no contacts";
    EXPECT_FALSE(load()->error);

    ASSERT_TRUE(FileManager::writeAtomically(AddressBook::bookFile(), std::string(AddressBook::kMaxFileSize + 1, ' ')));
    EXPECT_TRUE(load()->error);

    book().setContacts(std::vector<AddressBookContact>{{"", "", "", "赵敏", {"13900139005"}}});
    EXPECT_EQ(load()->contacts.size(), 1u) << "contacts handed in stand for the file";

    book().contactsQuestion().setStatus(AVAuthorizationStatus::Denied);
    const std::optional<Loaded> refused = load();
    EXPECT_TRUE(refused->error);
    EXPECT_TRUE(refused->contacts.empty());
}

}  // namespace
}  // namespace quelto
