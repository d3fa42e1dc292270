#pragma once
// One request in flight on the session: its task, its curl handle and the answer as it
// arrives. Made, run and finished on the session's thread; finishing hands the one handler
// that applies to the task's completion queue, if that queue is still there. A body file is
// read as curl sends it; a download's answer is written to its file as it comes, and its
// head and progress are handed to the same queue before the end.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "foundation/Clock.h"
#include "services/HTTPError.h"
#include "services/HTTPResponse.h"
#include "services/HTTPSession.h"

struct curl_slist;

namespace quelto {

class HTTPTrust;

class HTTPTransfer {
public:
    HTTPTransfer(std::uint64_t id, HTTPSession::Task task);
    ~HTTPTransfer();
    HTTPTransfer(const HTTPTransfer&) = delete;
    HTTPTransfer& operator=(const HTTPTransfer&) = delete;

    std::uint64_t id() const { return id_; }
    Duration timeout() const { return task_.timeout; }
    // The clock wake that times the request out, if it has one.
    std::optional<WakeId> timeoutWake;

    const std::string& url() const { return task_.request.url; }
    // Streams a file from disk or into one: an upload or a download, which the session bounds
    // apart from the exchanges (HTTPHostSlots).
    bool isBulk() const { return task_.request.bodyFile.has_value() || task_.bodyFile != nullptr; }
    // The extra CA file the request trusts besides the system's authorities, if any.
    const std::optional<std::filesystem::path>& extraCAFile() const { return task_.extraCAFile; }

    // Makes the curl easy handle (a CURL*, owned by the transfer) verifying against `trust` (null
    // when the trust asked for cannot be had), or says why the request cannot start.
    std::optional<HTTPError> open(std::shared_ptr<HTTPTrust> trust);
    void* handle() const { return easy_; }

    // Judges what curl finished with `curlResult` (a CURLcode) and delivers.
    void finish(int curlResult);
    // True, with the request made ready to go once more on a new connection, when it found its
    // reused connection closed before any of the answer came and it can be sent again unchanged
    // (a GET or DELETE without a body); it goes again at most once. Call with the handle out of
    // the session.
    bool prepareToRunAgain(int curlResult);
    // Delivers a failure that came from outside curl (time-out, not started).
    void fail(HTTPError error);

    static void deliver(HTTPSession::Task& task, HTTPResponse response,
                        std::optional<HTTPError> error);

private:
    static std::size_t appendBody(char* data, std::size_t size, std::size_t count, void* self);
    static std::size_t readBody(char* buffer, std::size_t size, std::size_t count, void* self);
    static std::size_t collectHeader(char* data, std::size_t size, std::size_t count, void* self);
    static int progressed(void* self, std::int64_t expected, std::int64_t received, std::int64_t, std::int64_t);
    // Opens the request's body file for curl to read; says why when it cannot.
    std::optional<HTTPError> openBodyFile();
    // The head of the final answer has come.
    void headEnded();
    // Closes a download's file; false when what had come could not all be written.
    bool closeBodyFile();
    void report(std::function<void()> report) const;
    std::optional<HTTPError> judge(int curlResult) const;
    void complete(std::optional<HTTPError> error);

    const std::uint64_t id_;
    HTTPSession::Task task_;
    // Outlives the easy handle, which uses its pool.
    std::shared_ptr<HTTPTrust> trust_;
    void* easy_ = nullptr;
    curl_slist* headerList_ = nullptr;
    HTTPResponse response_;
    std::uint64_t bodyBytes_ = 0;
    std::uint64_t reportedBytes_ = 0;
    bool headReported_ = false;
    // Set by the first byte of an answer, its status line included.
    bool answerBegan_ = false;
    bool ranAgain_ = false;
    // Set when the body passed the maximum size and the transfer was ended for it.
    bool bodyTooLong_ = false;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> requestBody_{nullptr, &std::fclose};
    std::uint64_t requestBodyLeft_ = 0;
    char errorBuffer_[256] = {};
};

}  // namespace quelto
