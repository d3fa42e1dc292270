#pragma once
// What a manager asks of one REST request: where it goes, with which preset and parameters,
// and the few departures from the usual envelope rule that some requests make. Include from
// source files only: it carries the JSON library.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "services/HTTPRequest.h"

namespace quelto {

class DispatchQueue;

enum class NetWorkPreset { Form, JSON, Token };

// The check before sending: none, a silent one, or one that shows the no-network notice.
enum class NetworkCheck { None, Silent, WithAlert };

struct RestRequest {
    // The most an answer may hold unless its request sets its own bound: far past any page,
    // post, profile or setting, and past any real friend list or group asked for whole
    // ("page_size=100000"), and short of what a phone can parse and keep.
    static constexpr std::size_t kMaxAnswerBytes = 16 * 1024 * 1024;

    HTTPMethod method = HTTPMethod::GET;
    // NetWorkCore::urlWithPath(path), or a page's `next` as it came.
    std::string url{};
    // An object, or null for none.
    nlohmann::json parameters{};
    NetWorkPreset preset = NetWorkPreset::Token;
    NetworkCheck networkCheck = NetworkCheck::WithAlert;
    // Whether an error body with meta.code 401 posts the token-expiry broadcast.
    bool postsTokenExpiry = true;
    // The meta codes of an HTTP 2xx answer that count as success; unset: 200-299.
    std::function<bool(std::int32_t code)> successCodes{};
    // The meta codes of an error body that count as success all the same; unset: none.
    std::function<bool(std::int32_t code)> errorSuccessCodes{};
    // Where the completion runs: the main thread, or the callback queue itself.
    bool completesOnCallbackQueue = false;
    // A serial queue of the caller's own where the answer is read into its model and the success
    // work runs; the callback queue then only hands the answer over. Unset: the callback queue.
    // A long answer (a list's page of thousands) is read there, so that no other answer waits
    // behind its reading. The request keeps the queue until its answer has been read.
    std::shared_ptr<DispatchQueue> readingQueue{};
    // A longer answer fails as too large without being kept; 0: kMaxAnswerBytes.
    std::size_t maximumAnswerBytes = 0;
    // Headers beside the preset's own (name, value).
    std::vector<std::pair<std::string, std::string>> headers{};

    // The most the answer may hold: `maximumAnswerBytes` when set, else kMaxAnswerBytes.
    std::size_t answerBytesBound() const {
        return maximumAnswerBytes != 0 ? maximumAnswerBytes : kMaxAnswerBytes;
    }
};

}  // namespace quelto
