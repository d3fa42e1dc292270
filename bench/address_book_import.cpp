// Importing an address book of 100,000 numbers (20,000 cards, the most a book may hold, of five
// numbers each, some numbers on two cards, as phones and desktop books write them): collecting
// each number once under the first card's name, then putting the matches in letter sections
// (every number matched, the most a service can answer), against reading the book's file. The
// "ratio" counter is the import's time over the reading's.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "BenchHome.h"
#include "foundation/FileManager.h"
#include "people/ImportViewController.h"
#include "people/QVFriend.h"
#include "people/QVUser.h"
#include "services/AddressBookContact.h"
#include "services/VCardReader.h"

namespace {

using namespace quelto;
using Clock = std::chrono::steady_clock;

// At five numbers a card this makes 100,000 entries. Every tenth card repeats one, 2,000 in all,
// which leaves 98,000 different numbers.
constexpr int kCards = 20000;
// Names are UTF-8, so one character takes several bytes. 欧阳 is a surname of two characters, so the
// surname is not always just the first character of the full name.
const char* const kSurnames[] = {"张", "王", "李", "赵", "陈", "刘", "杨", "黄", "周", "吴", "徐", "孙",
                                 "马", "朱", "胡", "郭", "何", "林", "罗", "高", "欧阳", "曾", "单"};
const char* const kGivenNames[] = {"伟", "芳", "娜", "敏", "静", "丽", "强", "磊", "军", "洋", "勇", "艳",
                                   "杰", "娟", "涛", "明", "超", "秀", "霞", "平", "刚", "桂", "英", "华"};
const char* const kLatinNames[] = {"Anna", "Bob", "Chris", "Daisy", "Eric", "Fiona", "Leo", "Mia"};

// Writes every byte as `=` and two hex digits, ASCII included, so the result is three times as
// long: 张, the bytes E5 BC A0, becomes `=E5=BC=A0`. The loop variable is unsigned because a
// negative char shifted right would index outside `kDigits`.
std::string hexEscaped(const std::string& bytes) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string escaped;
    for (const unsigned char byte : bytes) {
        escaped += '=';
        escaped += kDigits[byte >> 4];
        escaped += kDigits[byte & 15];
    }
    return escaped;
}

// Gives eleven digits as long as `index` stays below 90,000,000. The largest used here is 4 *
// 19999 + 1 = 79997, giving 13910079997.
std::string mobile(int index) { return "139" + std::to_string(10000000 + index); }

// Three writers in turn: Apple Contacts (vCard 3.0, grouped numbers), Google (3.0, a folded
// note) and Android (2.1, names in quoted-printable UTF-8). Every tenth card repeats the first
// number of the card before it.
std::string book() {
    // The fixed seed makes the same book on every run, so results of different runs compare.
    std::uint32_t seed = 20261215;
    // Gives a number from 0 to `below` - 1, so `below` must not be 0. The unsigned arithmetic
    // wraps at 32 bits by design, and the shift drops the low bits, which repeat soonest in such a
    // generator.
    const auto next = [&seed](std::uint32_t below) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % below;
    };
    std::string text;
    for (int card = 0; card < kCards; ++card) {
        std::string last = kSurnames[next(std::size(kSurnames))];
        std::string first = kGivenNames[next(std::size(kGivenNames))];
        // How many draws a card takes depends on their outcomes, so adding or moving one changes
        // the names of all the cards after it.
        if (next(2) == 0) {
            first += kGivenNames[next(std::size(kGivenNames))];
        }
        if (next(10) == 0) {
            last = "Smith";
            first = kLatinNames[next(std::size(kLatinNames))];
        }
        // Card 9 takes mobile(32), the number card 8 already has, while card 10 has its own
        // mobile(40). Steps of four keep `cell` and `other` from meeting those of other cards by
        // accident.
        const std::string cell = card % 10 == 9 ? mobile(4 * (card - 1)) : mobile(4 * card);
        const std::string other = mobile(4 * card + 1);
        // These three are written with spaces, parentheses or hyphens, unlike the bare digits of
        // the mobiles. Adding the card's index to an eight-digit base keeps each one unique.
        const std::string work = "+86 10 " + std::to_string(60000000 + card);
        const std::string home = "(021) " + std::to_string(50000000 + card);
        const std::string fax = "+86-755-" + std::to_string(80000000 + card);
        // Neighbouring cards always come from different writers, so a repeated number is met in
        // two formats: card 8 is written by the last case and card 9 by the first.
        switch (card % 3) {
            case 0:
                // The shared `item1` prefix is what ties the label line to its number.
                text += "BEGIN:VCARD\r\nVERSION:3.0\r\nPRODID:-//Apple Inc.//macOS 14.0//EN\r\nN:" + last + ";" + first +
                        ";;;\r\nFN:" + last + first + "\r\nitem1.TEL;type=pref:" + cell +
                        "\r\nitem1.X-ABLabel:_$!<Mobile>!$_\r\nTEL;type=CELL;type=VOICE:" + other +
                        "\r\nTEL;type=WORK;type=VOICE:" + work + "\r\nTEL;type=HOME;type=VOICE:" + home +
                        "\r\nTEL;type=WORK;type=FAX:" + fax + "\r\nEND:VCARD\r\n";
                break;
            case 1:
                // The line break followed by one space inside the note is a fold: a reader joins
                // the two lines and drops that space, giving "with the hiking club". The comma is
                // escaped as vCard text requires.
                text += "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:" + last + first + "\r\nN:" + last + ";" + first +
                        ";;;\r\nTEL;TYPE=CELL:" + cell + "\r\nTEL;TYPE=CELL:" + other + "\r\nitem1.TEL:" + work +
                        "\r\nitem1.X-ABLABEL:Work\r\nTEL;TYPE=HOME:" + home + "\r\nTEL;TYPE=WORK;TYPE=FAX:" + fax +
                        "\r\nNOTE:Met at the autumn walk around the lake\\, with the \r\n hiking club\r\n"
                        "CATEGORIES:myContacts\r\nEND:VCARD\r\n";
                break;
            default:
                // Only the name parts are escaped. The semicolons between them stay plain, since
                // they separate the fields.
                text += "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:" + hexEscaped(last) + ";" +
                        hexEscaped(first) + ";;;\r\nFN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:" + hexEscaped(last + first) +
                        "\r\nTEL;CELL:" + cell + "\r\nTEL;CELL:" + other + "\r\nTEL;WORK:" + work + "\r\nTEL;HOME:" +
                        home + "\r\nTEL;FAX:" + fax + "\r\nEND:VCARD\r\n";
                break;
        }
    }
    return text;
}

// What the service answers when every number has an account.
std::vector<std::shared_ptr<QVFriend>> everyNumberMatched(const std::vector<ImportViewController::ContactItem>& items) {
    std::vector<std::shared_ptr<QVFriend>> matches;
    matches.reserve(items.size());
    // The IDs start above the 32-bit range, so they need the 64-bit type.
    std::int64_t id = 7000000000;
    for (const auto& item : items) {
        auto record = std::make_shared<QVFriend>();
        record->id = id;
        record->phone_name = item.name;
        record->friend_info = std::make_shared<QVUser>();
        // The record and its user share one ID. The increment comes after both have used it, so
        // the next match gets a new one.
        record->friend_info->id = id++;
        record->friend_info->phone_account = item.phone;
        matches.push_back(std::move(record));
    }
    return matches;
}

double secondsOf(Clock::duration duration) { return std::chrono::duration<double>(duration).count(); }

void BM_AddressBookImportAgainstReadingTheFile(benchmark::State& state) {
    BenchHome bench("address-book-import");
    const std::filesystem::path file = bench.home / "AddressBook.vcf";
    FileManager::writeAtomically(file, book());
    // No number in the book equals this one, as the book's mobiles all begin with 139.
    const std::optional<std::string> ownNumber = "13800138000";

    // Covers both loading the file and parsing it, so the ratio's base includes the disk read. A
    // file that cannot be read counts as empty text, which the size check below then reports.
    const auto read = [&file] { return VCardReader::parse(FileManager::readFile(file).value_or("")).contacts; };
    if (read().size() != static_cast<std::size_t>(kCards)) {
        state.SkipWithError("the book was not read whole");
        // The benchmark library does not leave the function by itself after an error, so the
        // return is needed.
        return;
    }
    const std::vector<AddressBookContact> contacts = read();
    // The matches are made once, outside the timed loop, because building them stands for the
    // service's answer and is no part of the import.
    const std::vector<std::shared_ptr<QVFriend>> matches =
        everyNumberMatched(ImportViewController::sortContact(contacts, ownNumber));
    // Each name's letter is worked out once for the app's life: the import starts with them known.
    ImportViewController::sortMatchedContacts(matches);

    Clock::duration readTime{};
    Clock::duration collectTime{};
    Clock::duration sectionTime{};
    std::size_t numbers = 0;
    std::size_t sections = 0;
    for (auto _ : state) {
        // Each clock reading ends one span and starts the next, so no work falls between them. The
        // results are destroyed after `end`, so freeing them enters none of the counters, though
        // it does count in the library's own time per iteration.
        const Clock::time_point start = Clock::now();
        const std::vector<AddressBookContact> book = read();
        const Clock::time_point readDone = Clock::now();
        const auto items = ImportViewController::sortContact(book, ownNumber);
        const Clock::time_point collected = Clock::now();
        const auto sectioned = ImportViewController::sortMatchedContacts(matches);
        const Clock::time_point end = Clock::now();
        readTime += readDone - start;
        collectTime += collected - readDone;
        sectionTime += end - collected;
        // Only the last iteration's sizes are kept. The input never changes, so they describe the
        // workload and are not averaged.
        numbers = items.size();
        sections = sectioned->size();
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["read_ms"] = secondsOf(readTime) / runs * 1e3;
    state.counters["collect_ms"] = secondsOf(collectTime) / runs * 1e3;
    state.counters["section_ms"] = secondsOf(sectionTime) / runs * 1e3;
    // Both sums cover the same iterations, so their number cancels out. With 60 ms collecting, 40
    // ms sectioning and 200 ms reading, the ratio is 0.5.
    state.counters["ratio"] = secondsOf(collectTime + sectionTime) / secondsOf(readTime);
    state.counters["numbers"] = static_cast<double>(numbers);
    state.counters["sections"] = static_cast<double>(sections);
}
// The unit applies to the library's own time columns; the counters above are already scaled to
// milliseconds by hand.
BENCHMARK(BM_AddressBookImportAgainstReadingTheFile)->Unit(benchmark::kMillisecond);

}  // namespace
