/*
 * Turns an address into a route, or into nothing at the first check that fails. parse() tests the
 * whole address first, then scheme, path and query, and last the id, whose permitted form depends
 * on the route's kind. The helpers work on views into the caller's text, while the id is copied
 * into the route, so a result does not depend on that text staying alive.
 */
#include "shell/LaunchRoute.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <utility>

#include "foundation/Log.h"

namespace quelto {

namespace {

// Matched exactly, case included. The size must follow the rows: a spare element would hold an
// empty path and so match an address without one.
constexpr std::array<std::pair<std::string_view, LaunchRoute::Kind>, 5> kRoutePaths = {{
    {"get/publish", LaunchRoute::Kind::Post},
    {"get/group", LaunchRoute::Kind::Group},
    {"get/user", LaunchRoute::Kind::User},
    {"get/chat", LaunchRoute::Kind::Chat},
    {"get/me", LaunchRoute::Kind::Me},
}};

// Logs the reason alone, not the address.
std::optional<LaunchRoute> noRoute(std::string_view reason) {
    debugLog("Not a route of this app: ", reason);
    return std::nullopt;
}

int hexDigitValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower >= 'a' && lower <= 'f' ? lower - 'a' + 10 : -1;
}

// "%XX" escapes decoded; none when an escape is cut short or not hexadecimal.
std::optional<std::string> routePercentDecoded(std::string_view text) {
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            decoded += text[i];
            continue;
        }
        // Two characters must follow the percent sign: "%41" passes and gives "A", "%4" is
        // refused.
        if (i + 2 >= text.size()) {
            return std::nullopt;
        }
        const int high = hexDigitValue(text[i + 1]);
        const int low = hexDigitValue(text[i + 2]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        // Decoded once only, so "%2541" gives "%41". The result may hold bytes that
        // isPlainAddressText() refuses in the raw address, which is why the id is checked again
        // after decoding.
        decoded += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return decoded;
}

bool isPlainAddressText(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte > 0x20 && byte < 0x7f;
    });
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    // The size test comes first because std::equal reads as many characters from b as a has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::optional<LaunchRoute::Kind> routeKind(std::string_view path) {
    // Drops one slash only: "get/user/" matches, "get/user//" does not.
    if (path.ends_with('/')) {
        path.remove_suffix(1);
    }
    for (const auto& [routePath, kind] : kRoutePaths) {
        if (path == routePath) {
            return kind;
        }
    }
    return std::nullopt;
}

enum class IDSearch { Found, Missing, Malformed };

// The one "id" value of a query; other well-formed pairs are let be.
IDSearch findID(std::string_view query, std::string& id) {
    bool found = false;
    while (!query.empty()) {
        const std::size_t end = std::min(query.find('&'), query.size());
        const std::string_view pair = query.substr(0, end);
        // Steps over the "&" too; the min keeps the last pair, which has none, from going past the
        // end. For "a=1&id=42" the first round takes 3 characters and leaves "id=42".
        query.remove_prefix(std::min(end + 1, query.size()));
        const std::size_t equals = pair.find('=');
        // A pair needs a name and an "=", so "id" alone or an empty pair before an "&" spoils the
        // query. One "&" at the very end is accepted, as nothing is left to read after it.
        if (equals == 0 || equals == std::string_view::npos) {
            return IDSearch::Malformed;
        }
        // Decoding follows the splitting, so "%26" in a value does not end the pair, and "%69d=5"
        // counts as an id.
        const std::optional<std::string> name = routePercentDecoded(pair.substr(0, equals));
        const std::optional<std::string> value = routePercentDecoded(pair.substr(equals + 1));
        if (!name || !value) {
            return IDSearch::Malformed;
        }
        if (*name != "id") {
            continue;
        }
        // A second id makes the query malformed instead of one of the two being picked.
        if (found) {
            return IDSearch::Malformed;
        }
        found = true;
        id = *value;
    }
    return found ? IDSearch::Found : IDSearch::Missing;
}

bool isShortIDText(std::string_view text) {
    return !text.empty() && text.size() <= LaunchRoute::kShortIDMaxLength &&
           std::all_of(text.begin(), text.end(), [](char c) {
               return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_';
           });
}

}  // namespace

std::optional<std::int64_t> LaunchRoute::positiveID(std::string_view text) {
    // The digit test is needed because from_chars would take a leading minus. "007" gives 7; "0"
    // and 9223372036854775808, one above the 64-bit maximum, give none.
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    std::int64_t value = 0;
    const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || stop != text.data() + text.size() || value <= 0) {
        return std::nullopt;
    }
    return value;
}

bool LaunchRoute::isShortUserID(std::string_view text) {
    // Length alone is enough, so a long run of digits counts as a short id and is not read as a
    // number.
    return text.size() >= kShortIDMinLength || text.find('-') != std::string_view::npos;
}

std::optional<LaunchRoute> LaunchRoute::parse(std::string_view address) {
    if (address.size() > kMaxAddressLength) {
        return noRoute("the address is too long");
    }
    if (!isPlainAddressText(address)) {
        return noRoute("the address holds spaces, control or non-ASCII characters");
    }
    const std::size_t schemeEnd = address.find("://");
    if (schemeEnd == std::string_view::npos || !equalsIgnoringCase(address.substr(0, schemeEnd), kScheme)) {
        return noRoute("another scheme");
    }
    const std::string_view rest = address.substr(schemeEnd + 3);
    // Refused here, since the rest of the parser would take "#" as part of the path or the query.
    if (rest.find('#') != std::string_view::npos) {
        return noRoute("the address has a fragment");
    }
    const std::size_t queryStart = rest.find('?');
    // Without a "?" queryStart is npos and substr() takes the whole rest as the path; the query is
    // then empty and ends as "no id".
    const std::optional<Kind> kind = routeKind(rest.substr(0, queryStart));
    if (!kind) {
        return noRoute("an unknown route");
    }
    LaunchRoute route;
    route.kind = *kind;
    const std::string_view query = queryStart == std::string_view::npos ? "" : rest.substr(queryStart + 1);
    switch (findID(query, route.idText)) {
        case IDSearch::Found:
            break;
        case IDSearch::Missing:
            return noRoute("no id");
        case IDSearch::Malformed:
            return noRoute("a malformed query");
    }
    // The id of a Me route names a screen, so it must equal one of the four known texts and is not
    // read as a number.
    if (route.kind == Kind::Me) {
        const bool known = route.idText == kMeProfile || route.idText == kMePassword ||
                           route.idText == kMeBinding || route.idText == kMeSettings;
        return known ? std::optional(route) : noRoute("an unknown own screen");
    }
    if (route.kind == Kind::User && isShortUserID(route.idText)) {
        if (!isShortIDText(route.idText)) {
            return noRoute("a malformed short id");
        }
        return route;
    }
    // Reached by posts, groups, chats and users whose id is not a short one. An empty value, as in
    // "id=", passes findID() and is refused here.
    const std::optional<std::int64_t> id = positiveID(route.idText);
    if (!id) {
        return noRoute("the id is not a positive 64-bit number");
    }
    route.id = *id;
    return route;
}

}  // namespace quelto
