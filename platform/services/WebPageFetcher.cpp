/*
 * Fetches the text of a web page and reports the outcome through a single completion. An address
 * that is not a web address is refused on the spot; any other has its path escaped and goes out as
 * a GET bounded in time, size and content type. Errors of the HTTP client are reduced to the
 * fetcher's own Failure values.
 */
#include "services/WebPageFetcher.h"

#include <algorithm>

#include "foundation/AppContext.h"
#include "foundation/Log.h"
#include "services/HTTPClient.h"

namespace quelto {

namespace {

WebPageFetcher::Failure pageFailureOf(HTTPError::Kind kind) {
    using Failure = WebPageFetcher::Failure;
    // Without a default, compilers can warn when a new kind is not handled here; until it is, it
    // reads as Unreachable.
    switch (kind) {
        case HTTPError::Kind::TooLarge:
            return Failure::TooLarge;
        case HTTPError::Kind::UnacceptableContentType:
            return Failure::NotAPage;
        case HTTPError::Kind::TLS:
            return Failure::Untrusted;
        case HTTPError::Kind::BadStatus:
            return Failure::BadStatus;
        case HTTPError::Kind::Refused:
            return Failure::NotWebAddress;
        case HTTPError::Kind::Connection:
        case HTTPError::Kind::TimedOut:
            break;
    }
    return Failure::Unreachable;
}

// Bytes outside ASCII in the path, query or fragment go as "%XX" escapes of their UTF-8, as
// browsers send them; the host is left to curl.
std::string withEscapedPath(const std::string& url) {
    // Needs an address with "://" in it, which is why fetch checks isWebAddress first: when
    // nothing is found, npos + 3 wraps round to 2.
    const std::size_t hostStart = url.find("://") + 3;
    // An address that ends with its host finds none of these characters; min turns npos into the
    // size, and the loop has nothing to do.
    const std::size_t pathStart = std::min(url.find_first_of("/?#", hostStart), url.size());
    std::string escaped = url.substr(0, pathStart);
    constexpr char kHexDigits[] = "0123456789ABCDEF";
    for (std::size_t i = pathStart; i < url.size(); ++i) {
        const auto byte = static_cast<unsigned char>(url[i]);
        // ASCII is copied as it is, so escapes already present are not escaped twice.
        if (byte < 0x80) {
            escaped += url[i];
        } else {
            escaped += '%';
            // "é" is the bytes C3 A9 in UTF-8: C3 splits into C and 3, and the whole letter
            // becomes "%C3%A9".
            escaped += kHexDigits[byte >> 4];
            escaped += kHexDigits[byte & 0xF];
        }
    }
    return escaped;
}

}  // namespace

WebPageFetcher& WebPageFetcher::sharedInstance() { return AppContext::current().shared<WebPageFetcher>(); }

bool WebPageFetcher::isWebAddress(std::string_view url) {
    const bool plain = std::none_of(url.begin(), url.end(), [](char c) {
        // Where char is signed, bytes from 0x80 up would be negative and count as control
        // characters without this cast.
        const auto byte = static_cast<unsigned char>(c);
        return byte <= 0x20 || byte == 0x7f;
    });
    return plain && HTTPClient::originOf(url).has_value();
}

HTTPRequestHandle WebPageFetcher::fetch(const std::string& url, Completion completion) const {
    if (!isWebAddress(url)) {
        debugLog("page not fetched: not an http or https address");
        // Runs before fetch returns, and the handle returned is an empty one.
        completion(Result{.html = std::nullopt, .charset = std::nullopt, .failure = Failure::NotWebAddress});
        return {};
    }
    HTTPClient client;
    client.setTimeout(kTimeout);
    client.setMaximumBodyBytes(kMaxPageBytes);
    client.setAcceptableContentTypes({"text/html", "application/xhtml+xml"});
    client.setExtraCAFile(extraCAFile_);
    HTTPRequest request(HTTPMethod::GET, withEscapedPath(url));
    request.headers.set("Accept", "text/html,application/xhtml+xml");
    // The client is a local that ends with this call, so both callbacks hold their own copy of the
    // completion.
    return client.send(
        std::move(request),
        [completion](const HTTPResponse& response) {
            // A set html is what marks success; the failure value filled in beside it says nothing
            // about this answer.
            completion(Result{
                .html = response.text, .charset = response.charset(), .failure = Failure::Unreachable});
        },
        [completion](const HTTPResponse&, const HTTPError& error) {
            // The address may carry what its owner would not have logged: only the reason.
            debugLog("page not fetched: ", error.message);
            completion(
                Result{.html = std::nullopt, .charset = std::nullopt, .failure = pageFailureOf(error.kind)});
        });
}

}  // namespace quelto
