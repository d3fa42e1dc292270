#pragma once
// Why a request failed.

#include <string>

namespace quelto {

class HTTPError {
public:
    enum class Kind {
        Connection,               // no answer: name lookup, connection refused or broken
        TLS,                      // no answer: handshake failed or certificate not trusted
        TimedOut,                 // no answer within the client's time-out
        BadStatus,                // an answer outside HTTP 200-299
        UnacceptableContentType,  // a 2xx answer of a type the client does not take
        Refused,                  // not sent: the client may not talk to that origin
        TooLarge,                 // an answer longer than the client's maximum body size
    };

    Kind kind = Kind::Connection;
    std::string message;
};

}  // namespace quelto
