#pragma once
// The sample service: a small stand-in for the Quelto REST service, for running the app on a
// developer's machine (scripts/run starts it when no service address is given). It serves
// HTTPS on 127.0.0.1 and answers the requests of signing in from a sample data set
// (sample-data.json beside this file):
//
//   POST /account/login/              the password grant: a bare token, or an error envelope. Each
//                                     sign-in has a token of its own and ends the account's
//                                     earlier sign-ins: their tokens get 401 from then on, and the
//                                     push clients they registered the in-app event 401 (signed
//                                     in on another device), as the WeChat or QQ login does
//   GET /account/retrieve_code/       an SMS code (always 123456) for a sign-up or a reset
//   POST /account/verify_code/        checks a code
//   POST /account/register/           a new account for a number without one; its user and
//                                     token in one answer. It signs in again, and reaches what
//                                     follows as the sample user does: the posts, activities,
//                                     groups and people everyone shares, with its own marks,
//                                     friends, chats and alerts (none at first)
//   POST /oauth2/access_token/        the refresh grant of the latest sign-in: a bare token
//   POST /setting/version/update/     the newer version the data set names, if any
//   with the token of an account here (the sample user's or a new account's):
//   GET /friend/group/                the friend groups: the audiences every account has (friends,
//                                     private, public), then the sample user's own groups
//   the chat groups, their members and the applications to join them: see SampleGroups.h
//   the settings, the FAQ, feedback and the privacy policy: see SampleSettings.h
//   the friends, friend requests and the search by phone number: see SampleFriends.h
//   and the posts with their pictures and voice clips: see SamplePosts.h; the check-in rounds of
//   the activities and the share URLs of QR codes: see SampleCheckIns.h; their comments: see
//   SampleComments.h; the pictures and voice clips uploaded: see SampleUploads.h; the chat
//   (push registration, the queued messages, sending and the friends' replies): see SampleChat.h;
//   the home tab's areas and its two lists: see SampleHome.h; the like and comment notices of
//   each account's posts, with a few new ones for the sample user: see SampleNotices.h; the
//   activity alerts and the conversations about applications, with a few new applications: see
//   SampleAlerts.h; profiles and
//   follows, recommended and searched official accounts and followers: see SamplePeople.h; the own profile, password and WeChat or QQ accounts as the user
//   changes them, and the WeChat or QQ login and sign-up: see SampleProfile.h; the web pages
//   that posts link to, for the in-app browser: see SamplePages.h
//
// Answers are envelopes ("meta" with "code", then "data"; lists add "count" and "page").
// Refusals: a wrong login answers meta.code 2000003 (no such account) or 2000001 (wrong
// password); a code request for a sign-up of a number with an account and a sign-up of one
// 2000001; a wrong code 2000005; a request without an account's token HTTP 401 with meta.code
// 401; an unknown path HTTP 404 with meta.code 404.
//
// With a state folder, what changes (sign-ups, passwords, profiles, uploads, the chat queues,
// likes, votes, comments, notices and the rest) is kept there and the next service given the
// same folder goes on from it (SampleStateFile); without one it lasts while the service runs.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

#include "services/HTTPSession.h"

namespace quelto {

class LocalCertificate;
class PushPublisher;

class SampleService {
public:
    // Room for an uploaded picture (SampleUploads::kMaxPictureBytes) besides JSON bodies.
    static constexpr std::size_t kMaxBody = 8 * 1024 * 1024 + 64 * 1024;
    // Each connection holds a worker from its handshake on, while the client is slow to finish it
    // (a busy machine) and while it is kept alive: as many as four apps open at their bound and
    // as many again, so a burst of handshakes leaves workers for the requests of the others.
    static constexpr std::size_t kWorkers = 8 * HTTPSession::kMaxConnectionsPerHost;
    // How long an idle connection is kept: an idle one holds a worker.
    static constexpr std::chrono::seconds kKeepAlive{1};

    // Reads the data set (and the area files beside it) and starts listening on a free port;
    // throws std::runtime_error when the data set cannot be read or no port can be had. Each
    // request's method, path and status (nothing else: no token, no password) go to
    // `requestLog` when given. Chat messages are pushed live through `push` when given (it must
    // outlive the service); without it they only wait in the queue. It listens on
    // `preferredPort` when that one is free: the app keeps the addresses of its last pages.
    // What changes is kept in `stateFolder` when given, and what an earlier service kept there
    // is taken up first.
    SampleService(const std::filesystem::path& dataFile, const LocalCertificate& certificate,
                  std::ostream* requestLog = nullptr, PushPublisher* push = nullptr,
                  int preferredPort = 0, const std::optional<std::filesystem::path>& stateFolder = std::nullopt);
    ~SampleService();
    SampleService(const SampleService&) = delete;
    SampleService& operator=(const SampleService&) = delete;

    // "https://127.0.0.1:<port>".
    std::string baseURL() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace quelto
