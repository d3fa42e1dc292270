#include "push-broker/LocalPushBroker.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "certificate/LocalCertificate.h"
#include "foundation/HexDigest.h"
#include "services/MQTTPushClient.h"

namespace quelto {

namespace {

using SteadyClock = std::chrono::steady_clock;

// A busy machine may take long to start a program; the tests wait as long for their steps.
constexpr auto kStartDeadline = std::chrono::seconds(120);
constexpr auto kStopDeadline = std::chrono::seconds(10);
constexpr auto kProbeInterval = std::chrono::milliseconds(10);
// Between starts on a port another program holds.
constexpr auto kTakenPortInterval = std::chrono::milliseconds(100);
// TCP_LISTEN in /proc/net/tcp.
constexpr unsigned int kListenState = 0x0A;
// What mosquitto logs when its port is taken (strerror(EADDRINUSE)).
constexpr std::string_view kPortTaken = "Address already in use";
constexpr const char* kServiceUser = "quelto-push-service";
// mosquitto_passwd's own form: PBKDF2-HMAC-SHA512 with a 12-byte salt.
constexpr int kHashIterations = 101;
constexpr int kSaltBytes = 12;

void require(bool ok, const std::string& what) {
    if (!ok) {
        throw std::runtime_error("local push broker: " + what);
    }
}

std::string base64(const unsigned char* bytes, int size) {
    std::vector<unsigned char> text(static_cast<std::size_t>(4 * ((size + 2) / 3) + 1));
    const int length = EVP_EncodeBlock(text.data(), bytes, size);
    return std::string(reinterpret_cast<const char*>(text.data()), static_cast<std::size_t>(length));
}

std::string randomSecret(std::size_t bytes) {
    std::optional<std::string> text = randomHex(bytes);
    require(text.has_value(), "no random bytes");
    return *text;
}

// A line of mosquitto's password file.
std::string passwordLine(const LocalPushBroker::Account& account) {
    std::array<unsigned char, kSaltBytes> salt{};
    std::array<unsigned char, 64> hash{};
    require(RAND_bytes(salt.data(), kSaltBytes) == 1, "no random bytes");
    require(PKCS5_PBKDF2_HMAC(account.password.data(), static_cast<int>(account.password.size()), salt.data(),
                              kSaltBytes, kHashIterations, EVP_sha512(), static_cast<int>(hash.size()),
                              hash.data()) == 1,
            "hashing a password");
    return account.user + ":$7$" + std::to_string(kHashIterations) + "$" + base64(salt.data(), kSaltBytes) + "$" +
           base64(hash.data(), static_cast<int>(hash.size())) + "\n";
}

// Written for the owner only: the password file and the configuration name secrets' places.
void writePrivateFile(const std::filesystem::path& path, const std::string& text) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    require(fd >= 0, "cannot write " + path.string());
    const bool whole = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    require(whole, "cannot write " + path.string());
}

sockaddr_in loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

int freePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    require(fd >= 0, "no socket");
    sockaddr_in address = loopback(0);
    socklen_t length = sizeof address;
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                       ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0;
    ::close(fd);
    require(bound, "no free port on 127.0.0.1");
    return ntohs(address.sin_port);
}

// The inodes of the listening sockets on 127.0.0.1:port (more than one when they share it).
std::set<unsigned long> listenersOn(int port) {
    std::set<unsigned long> inodes;
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line);  // the heading
    while (std::getline(table, line)) {
        unsigned int address = 0;
        unsigned int localPort = 0;
        unsigned int state = 0;
        unsigned long inode = 0;
        // "sl: local rem st tx:rx tr:when retrnsmt uid timeout inode"
        if (std::sscanf(line.c_str(), " %*u: %8X:%4X %*8X:%*4X %2X %*8X:%*8X %*2X:%*8X %*8X %*u %*d %lu", &address,
                        &localPort, &state, &inode) == 4 &&
            address == htonl(INADDR_LOOPBACK) && static_cast<int>(localPort) == port && state == kListenState) {
            inodes.insert(inode);
        }
    }
    return inodes;
}

// The inodes of the sockets a process ("self" or a pid) holds.
std::set<unsigned long> socketsOf(const std::string& process) {
    std::set<unsigned long> inodes;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/" + process + "/fd", error)) {
        std::error_code unreadable;
        const std::string target = std::filesystem::read_symlink(entry.path(), unreadable).string();
        unsigned long inode = 0;
        if (!unreadable && std::sscanf(target.c_str(), "socket:[%lu]", &inode) == 1) {
            inodes.insert(inode);
        }
    }
    return inodes;
}

// Whether the process itself listens on 127.0.0.1:port. Another program's listener there is
// not it, nor one this process holds too (a child inherits the descriptors not closed on exec).
bool listensOn(pid_t pid, int port) {
    const std::set<unsigned long> listeners = listenersOn(port);
    if (listeners.empty()) {
        return false;
    }
    const std::set<unsigned long> own = socketsOf(std::to_string(pid));
    const std::set<unsigned long> ours = socketsOf("self");
    return std::any_of(listeners.begin(), listeners.end(),
                       [&](unsigned long inode) { return own.contains(inode) && !ours.contains(inode); });
}

std::filesystem::path mosquittoProgram() {
    std::vector<std::filesystem::path> folders;
    if (const char* path = std::getenv("PATH")) {
        std::string list = path;
        for (std::size_t start = 0; start <= list.size();) {
            const std::size_t end = std::min(list.find(':', start), list.size());
            if (end > start) {
                folders.emplace_back(list.substr(start, end - start));
            }
            start = end + 1;
        }
    }
    folders.emplace_back("/usr/sbin");
    folders.emplace_back("/usr/local/sbin");
    for (const auto& folder : folders) {
        const std::filesystem::path candidate = folder / "mosquitto";
        if (::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    throw std::runtime_error("local push broker: mosquitto is not installed (scripts/install-deps installs it)");
}

// The broker keeps the user it was started as (run as root it would otherwise switch to the
// "mosquitto" user, which cannot read the private folder).
std::string currentUserName() {
    passwd entry{};
    passwd* found = nullptr;
    std::array<char, 4096> buffer{};
    // The reentrant form: brokers may be started on several threads at once.
    require(::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr,
            "no name for the current user");
    return entry.pw_name;
}

// A client that stops reading while its app catches up leaves what follows here, beyond what is in
// flight; the broker keeps as many for it as the sample service keeps for a user.
constexpr int kMaxQueuedMessages = 10000;

std::string configuration(const std::filesystem::path& folder, const std::filesystem::path& log, int port,
                          const LocalCertificate& certificate) {
    return "per_listener_settings false\n"
           "allow_anonymous false\n"
           "password_file " + (folder / "passwords").string() + "\n"
           "acl_file " + (folder / "acl").string() + "\n"
           "persistence true\n"
           "persistence_location " + folder.string() + "/\n"
           "persistent_client_expiration 1d\n"
           "max_queued_messages " + std::to_string(kMaxQueuedMessages) + "\n"
           "user " + currentUserName() + "\n"
           "log_dest stderr\n"
           "log_dest file " + log.string() + "\n"
           "log_type error\n"
           "log_type warning\n"
           "listener " + std::to_string(port) + " 127.0.0.1\n"
           "certfile " + certificate.certificateFile().string() + "\n"
           "keyfile " + certificate.keyFile().string() + "\n";
}

std::string accessList(const std::string& serviceUser) {
    const std::string topics = std::string(MQTTPushClient::kTopicPrefix) + "#";
    return std::string("pattern read ") + MQTTPushClient::kTopicPrefix + "%c\n\nuser " + serviceUser +
           "\ntopic write " + topics + "\n";
}

bool hasEnded(pid_t pid) {
    int status = 0;
    return ::waitpid(pid, &status, WNOHANG) == pid;
}

}  // namespace

LocalPushBroker::LocalPushBroker(const LocalCertificate& certificate, Account app, int preferredPort)
    : caFile_(certificate.certificateFile()), app_(std::move(app)), service_{kServiceUser, randomSecret(16)} {
    std::string pattern = (std::filesystem::temp_directory_path() / "quelto-push-broker-XXXXXX").string();
    require(::mkdtemp(pattern.data()) != nullptr, "no private folder");
    folder_ = pattern;
    try {
        const Deadline deadline = SteadyClock::now() + kStartDeadline;
        // Another program may hold the port asked for, or take the free port before the broker
        // binds it: then another one.
        int wanted = preferredPort > 0 && preferredPort <= 65535 ? preferredPort : 0;
        do {
            port_ = wanted != 0 ? std::exchange(wanted, 0) : freePort();
            writeFiles(certificate);
        } while (!launch(deadline));
    } catch (...) {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
        throw;
    }
}

LocalPushBroker::~LocalPushBroker() {
    stop();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

void LocalPushBroker::writeFiles(const LocalCertificate& certificate) {
    writePrivateFile(folder_ / "passwords", passwordLine(app_) + passwordLine(service_));
    writePrivateFile(folder_ / "acl", accessList(service_.user));
    writePrivateFile(folder_ / "mosquitto.conf", configuration(folder_, logFile(), port_, certificate));
}

void LocalPushBroker::start() {
    if (pid_ >= 0) {
        return;
    }
    const Deadline deadline = SteadyClock::now() + kStartDeadline;
    while (!launch(deadline)) {
        std::this_thread::sleep_for(kTakenPortInterval);
    }
}

bool LocalPushBroker::launch(Deadline deadline) {
    require(SteadyClock::now() < deadline, "port " + std::to_string(port_) + " stayed taken by another program");
    std::error_code ignored;
    std::filesystem::remove(logFile(), ignored);
    const std::string program = mosquittoProgram().string();
    const std::string config = (folder_ / "mosquitto.conf").string();
    std::vector<char*> arguments{const_cast<char*>(program.c_str()), const_cast<char*>("-c"),
                                 const_cast<char*>(config.c_str()), nullptr};
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    require(pid >= 0, "cannot start mosquitto");
    if (pid == 0) {
        // The parent may block the stop signals (to wait for them); the broker must hear them.
        sigset_t none;
        ::sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent) {
            ::_exit(127);
        }
        ::execv(program.c_str(), arguments.data());
        ::_exit(127);
    }
    pid_ = pid;
    while (!listensOn(pid_, port_)) {
        if (hasEnded(pid_)) {
            pid_ = -1;
            require(portWasTaken(), "mosquitto ended before it listened (its errors are above)");
            return false;
        }
        if (SteadyClock::now() >= deadline) {
            stop();
            throw std::runtime_error("local push broker: mosquitto did not listen on port " + std::to_string(port_) +
                                     " in time");
        }
        std::this_thread::sleep_for(kProbeInterval);
    }
    return true;
}

bool LocalPushBroker::portWasTaken() const {
    std::ifstream log(logFile());
    const std::string text{std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>()};
    return text.find(kPortTaken) != std::string::npos;
}

void LocalPushBroker::stop() {
    if (pid_ < 0) {
        return;
    }
    ::kill(pid_, SIGTERM);
    const auto deadline = SteadyClock::now() + kStopDeadline;
    while (!hasEnded(pid_)) {
        if (SteadyClock::now() >= deadline) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
            break;
        }
        std::this_thread::sleep_for(kProbeInterval);
    }
    pid_ = -1;
}

}  // namespace quelto
