/*
 * Loads contacts in three stages: the caller's thread settles access and captures the inputs, a
 * global queue reads and filters, and the main queue receives the result. The mutex guards only
 * the handed-in contacts, which take the place of the file while they are set.
 */
#include "services/AddressBook.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "foundation/AppContext.h"
#include "foundation/AppHome.h"
#include "foundation/DispatchQueue.h"
#include "foundation/FileManager.h"
#include "services/VCardReader.h"

namespace quelto {

namespace {

struct Loaded {
    std::vector<AddressBookContact> contacts;
    std::optional<std::string> error;
};

Loaded readBook(const std::filesystem::path& file) {
    std::error_code error;
    if (!std::filesystem::exists(file, error)) {
        return {};  // an empty book
    }
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    // The size is checked before reading, so an oversized file never reaches memory; exactly
    // 8388608 bytes still passes.
    if (error || size > AddressBook::kMaxFileSize) {
        return {{}, "the address book is too large to read"};
    }
    const std::optional<std::string> text = FileManager::readFile(file);
    if (!text) {
        return {{}, "the address book cannot be read"};
    }
    VCardReader::Book book = VCardReader::parse(*text);
    return {std::move(book.contacts), std::move(book.error)};
}

}  // namespace

AddressBook& AddressBook::defaultAddressBook() { return AppContext::current().shared<AddressBook>(); }

AVAuthorizationStatus AddressBook::authorizationStatus() { return defaultAddressBook().contacts_.status(); }

std::filesystem::path AddressBook::bookFile() { return AppContext::current().home().root() / kFileName; }

void AddressBook::setContacts(std::optional<std::vector<AddressBookContact>> contacts) {
    std::lock_guard lock(mutex_);
    handedIn_ = std::move(contacts);
}

void AddressBook::loadContacts(LoadResult result) {
    const bool allowed = contacts_.ask();
    std::optional<std::vector<AddressBookContact>> handedIn;
    {
        std::lock_guard lock(mutex_);
        // Copied, not moved, so later loads find the same contacts.
        handedIn = handedIn_;
    }
    // The file path is worked out here, on the calling thread, so the load keeps to the home
    // current at the time of the call. The lambda is mutable because its captures are moved
    // onwards.
    DispatchQueue::global().async([allowed, handedIn = std::move(handedIn), file = bookFile(),
                                   result = std::move(result)]() mutable {
        Loaded loaded;
        if (!allowed) {
            loaded.error = "the user refused access to the address book";
        } else {
            // A handed-in empty list still counts as handed in: the result is no contacts, and the
            // file is not read.
            loaded = handedIn ? Loaded{std::move(*handedIn), std::nullopt} : readBook(file);
        }
        std::erase_if(loaded.contacts, [](const AddressBookContact& contact) { return contact.phoneNumbers.empty(); });
        DispatchQueue::main().async([loaded = std::move(loaded), result = std::move(result)]() mutable {
            result(std::move(loaded.contacts), std::move(loaded.error));
        });
    });
}

}  // namespace quelto
