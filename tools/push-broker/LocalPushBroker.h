#pragma once
// A mosquitto broker on 127.0.0.1 for the sample service and the tests: MQTT over TLS only,
// serving a given local certificate, with two accounts: the app's (its push app id and secret,
// which may read only its own topic, "quelto/push/<its client id>") and the service's own (a
// fresh random password; the only account that may publish). Its configuration, password file
// (PBKDF2-SHA512, as mosquitto_passwd writes it), access list and saved sessions live in a private
// folder that goes with it.
//
// The broker is a child process, started by the constructor on the port it is given when that one
// is free (the clients of an earlier broker know it), else on a free port, and waited for until
// that very process listens there (the kernel's table of listening sockets against the child's
// own descriptors): a port another program takes first makes it start again on another one.
// `stop` and `start` end and restart it on the same port (a broker going away and coming back);
// while someone else holds that port, `start` tries again until its deadline. The destructor
// stops it and removes the folder. Should this process die first, the broker is ended with it
// (the thread that starts it must live as long as the broker does).

#include <chrono>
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

    // Throws std::runtime_error when the broker cannot be set up or does not listen within a
    // deadline made for a busy machine.
    LocalPushBroker(const LocalCertificate& certificate, Account app, int preferredPort = 0);
    ~LocalPushBroker();
    LocalPushBroker(const LocalPushBroker&) = delete;
    LocalPushBroker& operator=(const LocalPushBroker&) = delete;

    std::string host() const { return "127.0.0.1"; }
    int port() const { return port_; }
    // The certificate's own file, which trusts it.
    const std::filesystem::path& caFile() const { return caFile_; }
    const Account& serviceAccount() const { return service_; }
    // mosquitto's log of its latest start: its errors and warnings, as on standard error.
    std::filesystem::path logFile() const { return folder_ / "mosquitto.log"; }

    // Ends the broker (it saves its sessions); nothing when it is not running.
    void stop();
    // Starts it again on its port (clients know it), waiting while another program holds it;
    // throws std::runtime_error when it does not listen there within the deadline.
    void start();

private:
    using Deadline = std::chrono::steady_clock::time_point;

    void writeFiles(const LocalCertificate& certificate);
    // Starts the broker; true once it listens, false when it ended because its port was taken.
    // Throws when it ended for another reason or did not listen by the deadline.
    bool launch(Deadline deadline);
    bool portWasTaken() const;

    std::filesystem::path folder_;
    std::filesystem::path caFile_;
    Account app_;
    Account service_;
    int port_ = 0;
    pid_t pid_ = -1;
};

}  // namespace quelto
