#pragma once
// Signing a user in without the screens, as the sign-in flows leave the app.

#include <cstdint>

namespace quelto::testing {

// Makes a user with this id the signed-in user, without setting the login flag.
void setSignedInUser(std::int64_t userID);

// The signed-in user, the login flag and the user's database, as after the post-login step.
void signInWithDatabase(std::int64_t userID);

}  // namespace quelto::testing
