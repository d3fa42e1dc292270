#include "sample-service/SampleUploads.h"

#include <openssl/evp.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <random>

#include "foundation/JsonText.h"
#include "sample-service/SampleEnvelopes.h"

namespace quelto {

namespace {

using nlohmann::json;
using sample::answerData;
using sample::refuse;
using sample::text;

constexpr const char* kClipType = "audio/amr";

std::string uploadMD5(const std::string& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr);
    unsigned char encoded[4 * ((EVP_MAX_MD_SIZE + 2) / 3) + 1];
    const int written = EVP_EncodeBlock(encoded, digest, static_cast<int>(length));
    return std::string(reinterpret_cast<const char*>(encoded), static_cast<std::size_t>(written));
}

std::string randomSignature() {
    static thread_local std::mt19937_64 random{std::random_device{}()};
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string signature;
    for (int i = 0; i < 24; ++i) {
        signature += kDigits[random() % 16];
    }
    return signature;
}

}  // namespace

void SampleUploads::setOrigin(const std::string& origin) {
    std::lock_guard lock(mutex_);
    origin_ = origin;
}

void SampleUploads::route(httplib::Server& server, const Guard& signedIn) {
    server.Post("/file/upload/", signedIn([this](const auto& request, auto& response) { registerFiles(request, response); },
                                          false));
    // The storage takes no token, as object storage does not.
    server.Put(R"(/upload/([A-Za-z0-9.-]+))", [this](const auto& request, auto& response) { put(request, response); });
    server.Get(R"(/upload/([A-Za-z0-9.-]+))", [this](const auto& request, auto& response) { get(request, response); });
}

bool SampleUploads::isStored(const std::string& url) const {
    std::lock_guard lock(mutex_);
    const std::string prefix = origin_ + kPathPrefix;
    if (!url.starts_with(prefix)) {
        return false;
    }
    const auto file = files_.find(url.substr(prefix.size()));
    return file != files_.end() && file->second.stored;
}

void SampleUploads::registerFiles(const httplib::Request& request, httplib::Response& response) {
    const json body = parseJsonText(request.body);
    const json files = body.is_object() ? body.value("files", json()) : json();
    if (!files.is_array() || files.empty() || files.size() > 9) {
        refuse(response, 400, 400, "a list of files is needed");
        return;
    }
    std::lock_guard lock(mutex_);
    json granted = json::array();
    for (const json& entry : files) {
        const std::string id = entry.is_object() ? text(entry.value("id", json())) : "";
        const json size = entry.is_object() ? entry.value("size", json()) : json();
        const std::string md5 = entry.is_object() ? text(entry.value("md5", json())) : "";
        const bool numberID =
            !id.empty() && id.size() <= 9 && std::all_of(id.begin(), id.end(), [](char c) { return c >= '0' && c <= '9'; });
        if (!numberID || !size.is_number_unsigned() || size.get<std::uint64_t>() > kMaxFileBytes ||
            md5.empty() || text(entry.value("media_type", json())) != kClipType) {
            refuse(response, 400, 400, "each file needs an id, an AMR media type, its size and its md5");
            return;
        }
        if (files_.size() >= kMaxFiles) {
            refuse(response, 400, 400, "no room for more files");
            return;
        }
        const std::string name = "clip-" + std::to_string(files_.size() + 1) + ".amr";
        File& file = files_[name];
        file.md5 = md5;
        file.size = size.get<std::uint64_t>();
        file.signature = randomSignature();
        granted.push_back({{"id", std::stoll(id)}, {"url", origin_ + kPathPrefix + name + "?signature=" + file.signature}});
    }
    answerData(response, granted);
}

void SampleUploads::put(const httplib::Request& request, httplib::Response& response) {
    std::lock_guard lock(mutex_);
    const auto found = files_.find(request.matches[1].str());
    File* file = found == files_.end() ? nullptr : &found->second;
    const bool fits = file && !file->stored && request.get_param_value("signature") == file->signature &&
                      !request.has_header("Authorization") && request.body.size() == file->size &&
                      request.get_header_value("Content-MD5") == file->md5 && uploadMD5(request.body) == file->md5;
    if (!fits) {
        response.status = 400;
        response.set_content("the upload does not match its registration", "text/plain");
        return;
    }
    file->bytes = request.body;
    file->stored = true;
    response.status = 200;
}

void SampleUploads::get(const httplib::Request& request, httplib::Response& response) const {
    std::lock_guard lock(mutex_);
    const auto found = files_.find(request.matches[1].str());
    if (found == files_.end() || !found->second.stored) {
        response.status = 404;
        response.set_content("no such file", "text/plain");
        return;
    }
    response.set_content(found->second.bytes.data(), found->second.bytes.size(), kClipType);
}

}  // namespace quelto
