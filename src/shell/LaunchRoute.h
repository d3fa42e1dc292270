#pragma once
// A route of the app's own address scheme, as other apps and web pages open it:
//
//     tavrino://get/publish?id=<post id>    a post's page
//     tavrino://get/group?id=<group id>     a group's detail page
//     tavrino://get/user?id=<user id or the short id of a shared link>
//     tavrino://get/chat?id=<user id>       the chat with that user
//     tavrino://get/me?id=profile|password|binding|settings   the signed-in user's own profile
//                                           editor, password, account binding or settings menu
//
// The address comes from outside, so it is parsed whole, never searched for a marker: the
// scheme, the route and one "id" are required, the ids must be positive 64-bit numbers (a
// user's short id up to 64 letters, digits, "-" and "_"), and anything else is no route, with a
// log line that never shows the address itself.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quelto {

class LaunchRoute {
public:
    enum class Kind { Post, Group, User, Chat, Me };

    static constexpr const char* kScheme = "tavrino";
    // Longer addresses are no route: nothing this app makes comes near.
    static constexpr std::size_t kMaxAddressLength = 2048;
    // A user id text of this length or with a "-" is a shared link's short id.
    static constexpr std::size_t kShortIDMinLength = 11;
    static constexpr std::size_t kShortIDMaxLength = 64;

    Kind kind = Kind::Post;
    // The own screens a route of kind Me opens, by their id.
    static constexpr const char* kMeProfile = "profile";
    static constexpr const char* kMePassword = "password";
    static constexpr const char* kMeBinding = "binding";
    static constexpr const char* kMeSettings = "settings";

    // The "id" value as it came, percent-decoded.
    std::string idText;
    // Its number; 0 for a user's short id.
    std::int64_t id = 0;

    // The route `address` asks for; none for any other address.
    static std::optional<LaunchRoute> parse(std::string_view address);

    // Decimal digits only, 1 to 2^63 - 1.
    static std::optional<std::int64_t> positiveID(std::string_view text);
    // Whether a user id text is a shared link's short id rather than a numeric user id.
    static bool isShortUserID(std::string_view text);
};

}  // namespace quelto
