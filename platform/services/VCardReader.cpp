#include "services/VCardReader.h"

#include <algorithm>
#include <cctype>
#include <optional>

namespace quelto {

namespace {

struct Property {
    std::string name;  // upper-cased, without its parameters and group
    std::string value;
};

std::string upperCased(std::string_view text) {
    std::string upper(text);
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return upper;
}

// The logical lines of `text`: a line that starts with a space or a tab continues the one
// before it.
std::vector<std::string> unfoldedLines(std::string_view text) {
    std::vector<std::string> lines;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (!line.empty() && (line.front() == ' ' || line.front() == '\t') && !lines.empty()) {
            if (lines.back().size() < VCardReader::kMaxValueLength * 2) {
                lines.back().append(line.substr(1));
            }
            continue;
        }
        lines.emplace_back(line.substr(0, VCardReader::kMaxValueLength * 2));
    }
    return lines;
}

std::optional<Property> propertyOf(std::string_view line) {
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) {
        return std::nullopt;
    }
    std::string_view name = line.substr(0, std::min(line.find(';'), colon));
    if (const std::size_t dot = name.rfind('.'); dot != std::string_view::npos) {
        name.remove_prefix(dot + 1);  // "item1.TEL"
    }
    return Property{upperCased(name), std::string(line.substr(colon + 1, VCardReader::kMaxValueLength))};
}

// A text value with "\\", "\,", "\;" and "\n" undone.
std::string unescaped(std::string_view value) {
    std::string text;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) {
            ++i;
            text += (value[i] == 'n' || value[i] == 'N') ? ' ' : value[i];
        } else {
            text += value[i];
        }
    }
    return text;
}

// The components of a structured value, split at unescaped ";".
std::vector<std::string> components(std::string_view value) {
    std::vector<std::string> parts(1);
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) {
            parts.back() += value.substr(i, 2);
            ++i;
        } else if (value[i] == ';') {
            parts.emplace_back();
        } else {
            parts.back() += value[i];
        }
    }
    for (std::string& part : parts) {
        part = unescaped(part);
    }
    return parts;
}

// Whether `text` holds a character past the Latin scripts (a CJK name, say).
bool holdsWideCharacters(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](unsigned char c) { return c >= 0xE0; });
}

void readProperty(const Property& property, AddressBookContact& contact, bool& named) {
    if (property.name == "FN") {
        contact.compositeName = unescaped(property.value);
        named = !contact.compositeName.empty();
    } else if (property.name == "N") {
        const std::vector<std::string> parts = components(property.value);
        contact.lastName = parts.size() > 0 ? parts[0] : "";
        contact.firstName = parts.size() > 1 ? parts[1] : "";
        contact.middleName = parts.size() > 2 ? parts[2] : "";
    } else if (property.name == "TEL" && contact.phoneNumbers.size() < VCardReader::kMaxPhones) {
        std::string number = property.value;
        if (number.starts_with("tel:")) {
            number.erase(0, 4);
        }
        if (!number.empty()) {
            contact.phoneNumbers.push_back(std::move(number));
        }
    }
}

}  // namespace

std::string VCardReader::composeName(const AddressBookContact& contact) {
    const std::string& first = contact.firstName;
    const std::string& middle = contact.middleName;
    const std::string& last = contact.lastName;
    if (holdsWideCharacters(first + middle + last)) {
        return last + middle + first;
    }
    std::string name;
    for (const std::string* part : {&first, &middle, &last}) {
        if (!part->empty()) {
            name += (name.empty() ? "" : " ") + *part;
        }
    }
    return name;
}

std::vector<AddressBookContact> VCardReader::parse(std::string_view text) {
    std::vector<AddressBookContact> contacts;
    std::optional<AddressBookContact> card;
    bool named = false;
    for (const std::string& line : unfoldedLines(text)) {
        const std::optional<Property> property = propertyOf(line);
        if (!property) {
            continue;
        }
        const std::string value = upperCased(property->value);
        if (property->name == "BEGIN" && value == "VCARD") {
            card.emplace();
            named = false;
        } else if (property->name == "END" && value == "VCARD" && card) {
            if (!named) {
                card->compositeName = composeName(*card);
            }
            contacts.push_back(std::move(*card));
            card.reset();
            if (contacts.size() >= kMaxCards) {
                break;
            }
        } else if (card) {
            readProperty(*property, *card, named);
        }
    }
    return contacts;
}

}  // namespace quelto
