/*
 * Serves each accepted connection over a non-blocking socket, so that its waits go through await,
 * which gives up at a deadline or once the server stops. process_and_close_socket wraps the socket
 * in a Connection and does the handshake; serve then answers requests one after another until a
 * wait fails, a request goes unanswered, the connection is to close or its count is used up.
 * Within a Connection, step repeats a TLS call each time the socket is ready for what OpenSSL
 * asked. The Connection must be gone before the socket is closed, as its destructor may still
 * write to it.
 */
#include "https-server/LocalHTTPSServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <string>

namespace quelto {

namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;
using std::chrono::steady_clock;

// How often a wait looks whether the server has stopped.
constexpr milliseconds kStopCheck{50};

microseconds durationOf(time_t seconds, time_t microsecondsPart) {
    return std::chrono::seconds(seconds) + microseconds(microsecondsPart);
}

// False when the time runs out or poll itself fails. A signal restarts the full wait, which await
// keeps to at most kStopCheck.
bool pollOnce(int socket, short events, milliseconds wait) {
    pollfd entry{.fd = socket, .events = events, .revents = 0};
    int result = 0;
    do {
        result = ::poll(&entry, 1, static_cast<int>(wait.count()));
    } while (result < 0 && errno == EINTR);
    // A hang-up or an error counts as ready: the read or write that follows says which.
    return result > 0;
}

// The address and port of a socket's end, as the library's own streams give them.
void describeAddress(const sockaddr_storage& address, std::string& ip, int& port) {
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
        inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
        port = ntohs(v4.sin_port);
    } else if (address.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
        inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
        port = ntohs(v6.sin6_port);
    }
    // An address of another family leaves `text` empty and `port` as it was.
    ip = text;
}

// `name` is getpeername or getsockname, which share a signature; if it fails, `ip` and `port` keep
// their values.
template <class Name>
void endOf(int socket, Name name, std::string& ip, int& port) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (name(socket, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        describeAddress(address, ip, port);
    }
}

// OpenSSL takes lengths as int. A larger size is cut to INT_MAX, and the count returned tells the
// caller how much was really moved.
int chunkOf(std::size_t size) {
    return static_cast<int>(std::min<std::size_t>(size, INT_MAX));
}

}  // namespace

// Owns the SSL object and frees it, but only borrows the socket, which process_and_close_socket
// closes afterwards.
class LocalHTTPSServer::Connection : public httplib::Stream {
public:
    Connection(const LocalHTTPSServer& server, socket_t socket, SSL* tls)
        : server_(server), socket_(socket), tls_(tls) {}

    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    ~Connection() override {
        // A close_notify only where TLS is still whole; a connection that failed gets none.
        if (whole_ && SSL_is_init_finished(tls_)) {
            // Called once, this sends our close_notify without waiting for the client's.
            SSL_shutdown(tls_);
        }
        SSL_free(tls_);
    }

    bool handshake() {
        return step([this] { return SSL_accept(tls_); }) > 0;
    }

    // Until the next request has begun to arrive.
    bool awaitRequest(microseconds patience) const {
        // Bytes OpenSSL has already taken from the socket no longer show in poll, so they are
        // asked for first; otherwise a request already here could be waited for in vain.
        return SSL_has_pending(tls_) == 1 || server_.await(socket_, POLLIN, patience);
    }

    const SSL* tls() const { return tls_; }

    bool is_readable() const override { return awaitRequest(server_.readPatience()); }
    bool is_writable() const override { return server_.await(socket_, POLLOUT, server_.writePatience()); }

    ssize_t read(char* bytes, std::size_t size) override {
        return step([&] { return SSL_read(tls_, bytes, chunkOf(size)); });
    }

    ssize_t write(const char* bytes, std::size_t size) override {
        return step([&] { return SSL_write(tls_, bytes, chunkOf(size)); });
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override { endOf(socket_, ::getpeername, ip, port); }
    void get_local_ip_and_port(std::string& ip, int& port) const override { endOf(socket_, ::getsockname, ip, port); }
    socket_t socket() const override { return socket_; }

private:
    // Runs a TLS call of the non-blocking socket until it gets on, waiting for the socket as it
    // asks: its result, 0 at the client's close, -1 on a failure or a wait run out.
    template <class Call>
    int step(Call call) {
        while (true) {
            // After a wait the same call runs again with the same buffer and size, as OpenSSL
            // requires of a repeated SSL_write.
            const int result = call();
            if (result > 0) {
                return result;
            }
            // The wait follows what OpenSSL asks for, not the kind of call, since a TLS write may
            // need to read first and the other way round. Each wait gets its full patience anew.
            switch (SSL_get_error(tls_, result)) {
                case SSL_ERROR_WANT_READ:
                    if (!server_.await(socket_, POLLIN, server_.readPatience())) {
                        return -1;
                    }
                    break;
                case SSL_ERROR_WANT_WRITE:
                    if (!server_.await(socket_, POLLOUT, server_.writePatience())) {
                        return -1;
                    }
                    break;
                case SSL_ERROR_ZERO_RETURN:
                    return 0;
                default:
                    // After a fatal error SSL_shutdown must not be called, so the destructor is
                    // told to skip it.
                    whole_ = false;
                    return -1;
            }
        }
    }

    const LocalHTTPSServer& server_;
    const socket_t socket_;
    SSL* const tls_;
    bool whole_ = true;
};

LocalHTTPSServer::LocalHTTPSServer(const char* certificateFile, const char* keyFile)
    : httplib::SSLServer(certificateFile, keyFile) {}

bool LocalHTTPSServer::process_and_close_socket(socket_t socket) {
    bool served = false;
    // Null when the certificate or key did not load; the socket is then closed without a
    // handshake.
    SSL* tls = is_valid() ? SSL_new(ssl_context()) : nullptr;
    const int flags = ::fcntl(socket, F_GETFL);
    if (tls && flags >= 0 && ::fcntl(socket, F_SETFL, flags | O_NONBLOCK) == 0 && SSL_set_fd(tls, socket) == 1) {
        // From here the Connection owns `tls`, and it ends with this block, before the shutdown
        // and close below.
        Connection connection(*this, socket, tls);
        served = connection.handshake() && serve(connection);
    } else {
        // SSL_free does nothing on null, so this also covers a failed SSL_new.
        SSL_free(tls);
    }
    ::shutdown(socket, SHUT_RDWR);
    ::close(socket);
    return served;
}

bool LocalHTTPSServer::serve(Connection& connection) {
    bool answered = false;
    const std::size_t most = keep_alive_max_count_;
    // With a count of 3, `left` runs 3, 2, 1: the first wait lasts up to the read time-out, the
    // other two up to the keep-alive time, and at 1 the library is told to close the connection
    // after answering.
    for (std::size_t left = most; left > 0; --left) {
        // A new connection's first request may come as late as any read; a kept one's next
        // only within the keep-alive time.
        const microseconds patience =
            left == most ? readPatience() : durationOf(keep_alive_timeout_sec_, 0);
        if (!connection.awaitRequest(patience)) {
            break;
        }
        bool closed = false;
        // The callback hands the TLS session to the request before it is handled.
        answered = process_request(connection, left == 1, closed,
                                   [&](httplib::Request& request) { request.ssl = connection.tls(); });
        if (!answered || closed) {
            break;
        }
    }
    // A wait that runs out after an answered request leaves this true; with no request at all it
    // is false.
    return answered;
}

bool LocalHTTPSServer::stopping() const {
    // stop() takes the listening socket away.
    return svr_sock_ == INVALID_SOCKET;
}

bool LocalHTTPSServer::await(socket_t socket, short events, microseconds patience) const {
    const steady_clock::time_point deadline = steady_clock::now() + patience;
    while (!stopping()) {
        // Rounded up, so a remainder of 0.4 ms still polls for 1 ms instead of counting as run
        // out.
        const auto left = std::chrono::ceil<milliseconds>(deadline - steady_clock::now());
        if (left <= milliseconds::zero()) {
            return false;
        }
        // A patience of 120 ms is polled as about 50, 50 and 20 ms, so a stop is noticed within
        // about 50 ms.
        if (pollOnce(socket, events, std::min(left, kStopCheck))) {
            return true;
        }
    }
    return false;
}

microseconds LocalHTTPSServer::readPatience() const {
    return durationOf(read_timeout_sec_, read_timeout_usec_);
}

microseconds LocalHTTPSServer::writePatience() const {
    return durationOf(write_timeout_sec_, write_timeout_usec_);
}

}  // namespace quelto
