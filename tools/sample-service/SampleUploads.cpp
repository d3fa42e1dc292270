/*
 * Takes files in two steps and serves them back. A signed-in client first registers what it will
 * send and gets one address with a signature per file, then puts the bytes there, and from then on
 * the file can be fetched by name. The records and the counter behind the names are shared by the
 * request handlers under one mutex. Registering and storing name the places they changed, which
 * savedAt reads back for the journal, while saved and restore carry the records as a whole. The
 * bytes are not part of that state: they lie in the folder, or in memory when none is set.
 */
#include "sample-service/SampleUploads.h"

#include <openssl/evp.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <random>

#include "foundation/FileManager.h"
#include "foundation/JsonText.h"
#include "sample-service/SampleEnvelopes.h"

namespace quelto {

namespace {

using nlohmann::json;
using sample::answerData;
using sample::refuse;
using sample::text;

// The size limit is checked against the size declared at registration, and put then holds the body
// to that same size. The extension becomes the end of the stored name.
struct MediaType {
    const char* name;
    const char* extension;
    std::size_t maxBytes;
};

// What the app uploads: camera and album pictures, avatars, voice clips.
constexpr MediaType kMediaTypes[] = {
    {"image/jpeg", ".jpg", SampleUploads::kMaxPictureBytes},
    {"image/png", ".png", SampleUploads::kMaxPictureBytes},
    {"audio/amr", ".amr", SampleUploads::kMaxClipBytes},
};

// The match is exact, so a type with parameters after it is unknown and gives null. The pointer
// leads into the constant table and stays valid.
const MediaType* mediaTypeNamed(const std::string& name) {
    for (const MediaType& type : kMediaTypes) {
        if (name == type.name) {
            return &type;
        }
    }
    return nullptr;
}

// Gives the digest in Base64, the form the Content-MD5 header carries, not in hex: the 16 bytes of
// an MD5 become 24 characters ending in "==".
std::string uploadMD5(const std::string& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr);
    unsigned char encoded[4 * ((EVP_MAX_MD_SIZE + 2) / 3) + 1];
    const int written = EVP_EncodeBlock(encoded, digest, static_cast<int>(length));
    return std::string(reinterpret_cast<const char*>(encoded), static_cast<std::size_t>(written));
}

std::string randomSignature() {
    // One generator per thread, so drawing from it needs no lock.
    static thread_local std::mt19937_64 random{std::random_device{}()};
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string signature;
    for (int i = 0; i < 24; ++i) {
        signature += kDigits[random() % 16];
    }
    return signature;
}

}  // namespace

// Addresses are granted and recognised with the origin held at that moment, so one granted under
// an earlier origin no longer counts as stored here.
void SampleUploads::setOrigin(const std::string& origin) {
    std::lock_guard lock(mutex_);
    origin_ = origin;
}

// Belongs before the first upload: once a folder is set, bytes are looked for there and no longer
// in memory.
void SampleUploads::keepFilesIn(std::filesystem::path folder) {
    std::lock_guard lock(mutex_);
    folder_ = std::move(folder);
}

void SampleUploads::route(httplib::Server& server, const Guard& signedIn) {
    server.Post("/file/upload/", signedIn([this](const auto& request, auto& response) { registerFiles(request, response); }));
    // The storage takes no token, as object storage does not.
    server.Put(R"(/upload/([A-Za-z0-9.-]+))", [this](const auto& request, auto& response) { put(request, response); });
    // A thumbnail's suffix ("@200w_200h...") is ignored: the whole file is sent.
    server.Get(R"(/upload/([A-Za-z0-9.-]+)(?:@[A-Za-z0-9_.]*)?)",
               [this](const auto& request, auto& response) { get(request, response); });
}

// Takes the bare address only. With "?signature=..." or a thumbnail suffix still on it, the rest
// after the prefix is not a key of the records and the answer is false.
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
        const MediaType* type = entry.is_object() ? mediaTypeNamed(text(entry.value("media_type", json()))) : nullptr;
        // The client numbers a post's new files below zero until the service gives them ids.
        const std::string digits = id.starts_with('-') ? id.substr(1) : id;
        // At most 18 digits keeps std::stoll below within range, as the largest long long has 19.
        // "-12" is tested as "12" and answered as -12; a lone "-" leaves no digits and is refused.
        const bool numberID = !digits.empty() && digits.size() <= 18 &&
                              std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
        // The type comes first because the limit is read through it, and the sign is tested before
        // the conversion to unsigned. An empty file passes; a size written as 5.0 does not.
        const bool sized = type && size.is_number_integer() && size.get<std::int64_t>() >= 0 &&
                           size.get<std::uint64_t>() <= type->maxBytes;
        if (!numberID || !sized || md5.empty()) {
            refuse(response, 400, 400,
                   "each file needs an id, a media type of a JPEG or PNG picture or an AMR clip, its size within its "
                   "limit and its md5");
            return;
        }
        if (registered_ >= kMaxFiles) {
            refuse(response, 400, 400, "no room for more files");
            return;
        }
        // The counter only grows, so the first picture is "file-1.jpg" and no name is given twice.
        // The name must stay within the characters the upload routes match.
        const std::string name = "file-" + std::to_string(++registered_) + type->extension;
        File& file = files_[name];
        file.mediaType = type->name;
        file.md5 = md5;
        file.size = size.get<std::uint64_t>();
        file.signature = randomSignature();
        // Record and counter are separate places and both must be named: with the counter left
        // behind, the next run would hand out this name again.
        changes_.changed({"files", name});
        changes_.changed({"registered"});
        granted.push_back({{"id", std::stoll(id)}, {"url", origin_ + kPathPrefix + name + "?signature=" + file.signature}});
    }
    answerData(response, granted);
}

void SampleUploads::put(const httplib::Request& request, httplib::Response& response) {
    std::lock_guard lock(mutex_);
    const std::string name = request.matches[1].str();
    const auto found = files_.find(name);
    File* file = found == files_.end() ? nullptr : &found->second;
    // An address takes one upload: once stored, a second put is refused. The header and the body's
    // own digest must both equal the registered one, and hashing comes last, so only a body of the
    // right size is hashed.
    const bool fits = file && !file->stored && request.get_param_value("signature") == file->signature &&
                      !request.has_header("Authorization") && request.body.size() == file->size &&
                      request.get_header_value("Content-MD5") == file->md5 && uploadMD5(request.body) == file->md5;
    if (!fits) {
        response.status = 400;
        response.set_content("the upload does not match its registration", "text/plain");
        return;
    }
    // The file is written before the record says stored, so after a failed write the client can
    // put to the same address again.
    if (folder_ && !FileManager::writeAtomically(*folder_ / name, request.body)) {
        response.status = 500;
        response.set_content("the file could not be kept", "text/plain");
        return;
    }
    if (!folder_) {
        file->bytes = request.body;
    }
    file->stored = true;
    changes_.changed({"files", name});
    response.status = 200;
}

// Takes no lock itself; the caller holds the mutex. A file registered but not yet uploaded gives
// nothing, which get answers with 404 just like an unknown name.
std::optional<std::string> SampleUploads::bytesOf(const std::string& name, const File& file) const {
    if (!file.stored) {
        return std::nullopt;
    }
    return folder_ ? FileManager::readFile(*folder_ / name) : std::optional(file.bytes);
}

void SampleUploads::get(const httplib::Request& request, httplib::Response& response) const {
    std::lock_guard lock(mutex_);
    const std::string name = request.matches[1].str();
    const auto found = files_.find(name);
    const std::optional<std::string> bytes = found == files_.end() ? std::nullopt : bytesOf(name, found->second);
    if (!bytes) {
        response.status = 404;
        response.set_content("no such file", "text/plain");
        return;
    }
    // Bytes are present only when the record was found, so the iterator can be read here.
    response.set_content(*bytes, found->second.mediaType);
}

json SampleUploads::saved() const {
    std::lock_guard lock(mutex_);
    json files = json::object();
    for (const auto& [name, file] : files_) {
        files[name] = savedFile(file);
    }
    return {{"registered", registered_}, {"files", std::move(files)}};
}

// The one shape of a record, used for the whole state and for a single change, so that a journaled
// change fits the state it is laid over.
json SampleUploads::savedFile(const File& file) {
    return {{"media_type", file.mediaType}, {"md5", file.md5},          {"size", file.size},
            {"signature", file.signature},  {"stored", file.stored}};
}

// Answers the two kinds of place named above, {"registered"} and {"files", name}. It locks the
// mutex itself, so it must not be called with it held.
std::optional<json> SampleUploads::savedAt(const json& place) const {
    const SampleChanges::Path path = SampleChanges::pathOf(place);
    std::lock_guard lock(mutex_);
    if (path.at(0) == "registered") {
        return registered_;
    }
    const auto file = files_.find(path.at(1));
    return file == files_.end() ? std::nullopt : std::optional(savedFile(file->second));
}

// Lays the kept records over those already here and names no change. Without an object of files,
// nothing is taken, the counter included.
void SampleUploads::restore(const json& saved) {
    const json files = saved.is_object() ? saved.value("files", json()) : json();
    if (!files.is_object()) {
        return;
    }
    std::lock_guard lock(mutex_);
    // With 7 kept, the next file registered is number 8; a missing counter leaves the present one.
    registered_ = saved.value("registered", registered_);
    for (const auto& [name, record] : files.items()) {
        const MediaType* type = record.is_object() ? mediaTypeNamed(text(record.value("media_type", json()))) : nullptr;
        // A record of unknown type or without an unsigned size is skipped and the others are still
        // taken.
        if (!type || !record.value("size", json()).is_number_unsigned()) {
            continue;
        }
        // The bytes start empty, since the state does not hold them; a stored file is read from
        // the folder.
        files_[name] = File{type->name, text(record.value("md5", json())), record["size"].get<std::uint64_t>(),
                            text(record.value("signature", json())), record.value("stored", false), {}};
    }
}

}  // namespace quelto
