#pragma once
// Stand-in for the system's mail composer: whether the device has a mail account (the platform
// layer or a test sets it; none by default) and the mails handed over to it. Nothing leaves
// the device; the latest mails stay readable for tests. One per application context; main
// thread only.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace quelto {

class MailService {
public:
    static constexpr std::size_t kMaxRecentMails = 20;

    struct Attachment {
        std::vector<std::uint8_t> data;
        std::string mimeType;
        std::string fileName;
    };
    struct Mail {
        std::string subject;
        std::string body;
        std::vector<Attachment> attachments;
    };

    static MailService& sharedInstance();

    bool canSendMail() const { return canSendMail_; }
    void setCanSendMail(bool can) { canSendMail_ = can; }

    // False, keeping nothing, when the device has no mail account.
    bool sendMail(Mail mail);
    const std::deque<Mail>& recentMails() const { return recentMails_; }

private:
    bool canSendMail_ = false;
    std::deque<Mail> recentMails_;
};

}  // namespace quelto
