#include "core/SignInSession.h"

#include <string>

#include "core/GlobalData.h"
#include "foundation/Log.h"

namespace quelto {

SignInSession::SignInSession() : session_(GlobalData::sharedInstance().signInSession()) {}

bool SignInSession::isCurrent(std::string_view work, const std::source_location& where) const {
    if (GlobalData::sharedInstance().signInSession() == session_) {
        return true;
    }
    writeLogLine(std::string(work) + " stopped: its sign-in has ended", where);
    return false;
}

}  // namespace quelto
