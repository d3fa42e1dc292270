/*
 * Keeps a short queue of the mails handed over, and refuses them while no account is set.
 */
#include "services/MailService.h"

#include <utility>

#include "foundation/AppContext.h"

namespace quelto {

MailService& MailService::sharedInstance() { return AppContext::current().shared<MailService>(); }

bool MailService::sendMail(Mail mail) {
    if (!canSendMail_) {
        return false;
    }
    recentMails_.push_back(std::move(mail));
    // The 21st mail pushes out the oldest.
    if (recentMails_.size() > kMaxRecentMails) {
        recentMails_.pop_front();
    }
    return true;
}

}  // namespace quelto
