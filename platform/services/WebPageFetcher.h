#pragma once
// Fetches web pages for the in-app browser: one GET of an http or https address on the shared
// HTTP session, bounded in size and time, with certificates checked against the system's store
// and the extra CA file set at launch (a private server's, as for the API). Only the page's
// HTML comes through here; the page's view loads its pictures itself, and nothing of the page
// ever runs.
//
// Main thread: fetch is called there and completes there, from the main queue, or at once for
// an address that is not a web page's. A fetch whose handle was cancelled completes never.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "services/HTTPRequestHandle.h"

namespace quelto {

class WebPageFetcher {
public:
    static constexpr std::size_t kMaxPageBytes = 1024 * 1024;
    static constexpr std::chrono::seconds kTimeout{30};

    enum class Failure {
        NotWebAddress,  // not sent: not an http or https address
        TooLarge,       // longer than kMaxPageBytes
        NotAPage,       // an answer of another type than HTML
        Untrusted,      // the site's certificate is not trusted, or TLS failed
        BadStatus,      // an answer outside HTTP 200-299
        Unreachable,    // no answer: no connection, or none within the time-out
    };

    // A page's HTML as it came (in `charset`, or as the page itself declares), or why there is
    // none.
    struct Result {
        std::optional<std::string> html;
        std::optional<std::string> charset;  // the answer's Content-Type charset
        Failure failure = Failure::Unreachable;
    };
    using Completion = std::function<void(const Result& result)>;

    static WebPageFetcher& sharedInstance();

    void setExtraCAFile(std::optional<std::filesystem::path> file) { extraCAFile_ = std::move(file); }

    HTTPRequestHandle fetch(const std::string& url, Completion completion) const;

    // http or https with a host, and nothing that no address may hold (spaces, control
    // characters).
    static bool isWebAddress(std::string_view url);

private:
    std::optional<std::filesystem::path> extraCAFile_;
};

}  // namespace quelto
