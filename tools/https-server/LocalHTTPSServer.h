#pragma once
// The HTTPS server of the sample service and the test servers: the HTTP library's own, but with
// each connection's waiting done here.
//
// The library gives a new connection's first request only the idle time of a kept connection
// (a second, for the sample) after the handshake: a client that a busy machine holds back
// between its handshake and its request (1.4 s was seen) got its connection closed unanswered,
// and a request failed that a real server would have taken. Here the first request is waited for
// as long as any read (the read time-out), and only a kept connection waits no longer than the
// keep-alive time-out.
//
// The library also stops only once every connection's wait has run out, so each stop of a
// server took the keep-alive time-out whenever a client kept a connection open. Here every wait
// ends as soon as the server stops.

#include <httplib.h>

#include <chrono>

namespace quelto {

class LocalHTTPSServer : public httplib::SSLServer {
public:
    LocalHTTPSServer(const char* certificateFile, const char* keyFile);

private:
    // One client's connection, as the library's stream.
    class Connection;

    bool process_and_close_socket(socket_t socket) override;
    // Its requests, as many as a connection may carry; whether the last was answered.
    bool serve(Connection& connection);

    bool stopping() const;
    // Until `socket` is ready for `events` (poll's): false when `patience` ran out or the server
    // stopped first.
    bool await(socket_t socket, short events, std::chrono::microseconds patience) const;
    std::chrono::microseconds readPatience() const;
    std::chrono::microseconds writePatience() const;
};

}  // namespace quelto
