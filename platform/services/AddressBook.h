#pragma once
// Stand-in for the phone's address book. The contacts a person keeps are a vCard file in the
// app home, "AddressBook.vcf" (VCardReader reads it); a test may hand contacts in instead.
//
// The system's authorisation and the user's answer to its question are set by the platform
// layer or a test; loading asks the user when the question is still open. Contacts load off
// the main thread and arrive on the main queue, only those with a phone number. A file larger
// than kMaxFileSize, or one beyond the reader's bounds (VCardReader), is refused rather than
// read in part.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "services/AddressBookContact.h"
#include "services/PrivacyQuestion.h"

namespace quelto {

class AddressBook {
public:
    static constexpr const char* kFileName = "AddressBook.vcf";
    static constexpr std::uintmax_t kMaxFileSize = 8 * 1024 * 1024;

    // The contacts, or an error (access refused, an unreadable file); on the main queue.
    using LoadResult = std::function<void(std::vector<AddressBookContact> contacts, std::optional<std::string> error)>;

    static AddressBook& defaultAddressBook();
    static AVAuthorizationStatus authorizationStatus();

    void loadContacts(LoadResult result);

    // The book's file in the current app home.
    static std::filesystem::path bookFile();
    // Contacts to give instead of the file's; none: the file again.
    void setContacts(std::optional<std::vector<AddressBookContact>> contacts);
    // What the system and the user will say about the address book.
    PrivacyQuestion& contactsQuestion() { return contacts_; }

private:
    std::mutex mutex_;
    PrivacyQuestion contacts_;
    std::optional<std::vector<AddressBookContact>> handedIn_;
};

}  // namespace quelto
