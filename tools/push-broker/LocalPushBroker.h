#pragma once
// A mosquitto broker on 127.0.0.1 for the sample service and the tests: MQTT over TLS only,
// serving a given local certificate, with two accounts: the app's (its push app id and secret,
// which may read only its own topic, "quelto/push/<its client id>") and the service's own (a
// fresh random password; the only account that may publish). Its configuration, password file
// (PBKDF2-SHA512, as mosquitto_passwd writes it), access list and saved sessions live in a private
// folder that goes with it.
//
// The broker is a child process, started by the constructor and waited for until it listens;
// `stop` and `start` end and restart it on the same port (a broker going away and coming back).
// The destructor stops it and removes the folder. Should this process die first, the broker is
// ended with it (the thread that starts it must live as long as the broker does).

#include <filesystem>
#include <string>
#include <sys/types.h>

namespace quelto {

class LocalCertificate;

class LocalPushBroker {
public:
    struct Account {
        std::string user;
        std::string password;
    };

    // Throws std::runtime_error when the broker cannot be set up or does not start listening.
    LocalPushBroker(const LocalCertificate& certificate, Account app);
    ~LocalPushBroker();
    LocalPushBroker(const LocalPushBroker&) = delete;
    LocalPushBroker& operator=(const LocalPushBroker&) = delete;

    std::string host() const { return "127.0.0.1"; }
    int port() const { return port_; }
    // The certificate's own file, which trusts it.
    const std::filesystem::path& caFile() const { return caFile_; }
    const Account& serviceAccount() const { return service_; }

    // Ends the broker (it saves its sessions); nothing when it is not running.
    void stop();
    // Starts it again on its port; throws std::runtime_error when it does not listen.
    void start();

private:
    void writeFiles(const LocalCertificate& certificate);
    // Starts the broker; false when it ended before listening.
    bool launch();

    std::filesystem::path folder_;
    std::filesystem::path caFile_;
    Account app_;
    Account service_;
    int port_ = 0;
    pid_t pid_ = -1;
};

}  // namespace quelto
