/*
 * Fills the shared singletons directly, in the order user, login flag, database, with a user of
 * whom only the id is set here.
 */
#include "support/SignedInUser.h"

#include <memory>

#include "core/GlobalData.h"
#include "core/QVDBManager.h"
#include "people/QVUser.h"

namespace quelto::testing {

void setSignedInUser(std::int64_t userID) {
    auto user = std::make_shared<QVUser>();
    user->id = userID;
    GlobalData::sharedInstance().setUser(user);
}

void signInWithDatabase(std::int64_t userID) {
    setSignedInUser(userID);
    GlobalData::sharedInstance().logined.set(true);
    QVDBManager::sharedInstance().initWithCurrentUserDB();
}

}  // namespace quelto::testing
