/*
 * Loads a set of HTML pages once, refusing a malformed file at construction, and serves each by
 * name with the service's address written in at request time. The same replacement can walk a
 * whole JSON value for texts kept elsewhere. Handlers read the pages and the origin without a
 * lock, so both must be settled before requests arrive.
 */
#include "sample-service/SamplePages.h"

#include <optional>
#include <stdexcept>

#include "foundation/FileManager.h"
#include "foundation/JsonText.h"
#include "sample-service/SampleEnvelopes.h"
#include "sample-service/SamplePosts.h"

namespace quelto {

namespace {

using json = nlohmann::json;

json readPages(const std::filesystem::path& file) {
    const std::optional<std::string> contents = FileManager::readFile(file);
    const json data = contents ? parseJsonText(*contents) : json(json::value_t::discarded);
    // value() throws on anything but an object, so is_object() has to be tested first. A file
    // without contents stops there as a discarded value.
    bool complete = data.is_object() && data.value("pictures", json()).is_array() &&
                    data.value("pages", json()).is_object();
    if (complete) {
        for (const auto& [name, html] : data["pages"].items()) {
            complete = complete && html.is_string();
        }
    }
    if (!complete) {
        throw std::runtime_error("sample service: " + file.string() + " is not a pages data set");
    }
    return data;
}

std::string withOrigin(std::string text, const std::string& origin) {
    const std::string mark = SamplePages::kOriginMark;
    // The search goes on behind the inserted origin, so inserted text is not scanned again: with
    // the origin "XY", "a{origin}b" becomes "aXYb" and the search resumes at 3.
    for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + origin.size())) {
        text.replace(at, mark.size(), origin);
    }
    return text;
}

}  // namespace

SamplePages::SamplePages(const std::filesystem::path& file, SamplePosts& posts) : data_(readPages(file)) {
    posts.addMedia(data_["pictures"]);
}

void SamplePages::route(httplib::Server& server) const {
    server.Get(R"(/pages/([A-Za-z0-9_.-]+))", [this](const httplib::Request& request, httplib::Response& response) {
        const json& pages = data_["pages"];
        const auto page = pages.find(request.matches[1].str());
        if (page == pages.end()) {
            notFound(response);
            return;
        }
        response.set_content(withOrigin(page->get<std::string>(), origin_), "text/html; charset=utf-8");
    });
}

void SamplePages::resolveOrigin(json& value, const std::string& origin) {
    if (value.is_string()) {
        value = withOrigin(value.get<std::string>(), origin);
    } else if (value.is_structured()) {
        // Iterating an object yields its values, so keys keep their text.
        for (json& item : value) {
            resolveOrigin(item, origin);
        }
    }
}

}  // namespace quelto
