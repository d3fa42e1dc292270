#pragma once
// The web pages of the sample service, for the app's in-app browser (sample-pages.json beside
// the sign-in data set):
//
//   GET /pages/<name>    a small HTML page in Chinese, with a picture of the sample media and a
//                        link to another page; no sign-in needed
//
// Pages name the service's own address as "{origin}", which is filled in as they are served;
// the posts' texts link to the pages the same way (resolveOrigin). Read-only once the service
// serves them, so any thread may.

#include <httplib.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

namespace quelto {

class SamplePosts;

class SamplePages {
public:
    static constexpr const char* kOriginMark = "{origin}";

    // Reads the file and has `posts` make and serve the pages' pictures. Throws
    // std::runtime_error when the file is not a pages data set.
    SamplePages(const std::filesystem::path& file, SamplePosts& posts);

    // The service's own address; called once, before the first request.
    void setOrigin(const std::string& origin) { origin_ = origin; }

    void route(httplib::Server& server) const;

    // Every text in `value` with kOriginMark replaced by `origin`.
    static void resolveOrigin(nlohmann::json& value, const std::string& origin);

private:
    const nlohmann::json data_;
    std::string origin_;
};

}  // namespace quelto
