#include "core/RestRequest.h"

#include <charconv>
#include <optional>
#include <string_view>
#include <system_error>

#include "services/URLQueryReader.h"

namespace quelto {

namespace {

constexpr std::string_view kPageSizeKey = "page_size";

// Whether a page size's text asks for a page of at least `least`: a number past what an
// integer holds does; text that is no number does not.
bool asksAtLeast(std::string_view text, std::int64_t least) {
    std::int64_t size = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), size);
    if (error == std::errc::result_out_of_range) {
        return !text.starts_with('-');
    }
    return error == std::errc{} && end == text.data() + text.size() && size >= least;
}

// The page size values of a URL's query, in order; each key is decoded before it is compared.
bool queryAsksAtLeast(std::string_view url, std::int64_t least) {
    const std::size_t mark = url.find('?');
    if (mark == std::string_view::npos) {
        return false;
    }
    std::string_view query = url.substr(mark + 1);
    query = query.substr(0, query.find('#'));
    while (!query.empty()) {
        const std::size_t end = query.find('&');
        const std::string_view pair = query.substr(0, end);
        const std::size_t equals = pair.find('=');
        if (equals != std::string_view::npos &&
            URLQueryReader::percentDecode(pair.substr(0, equals)) == kPageSizeKey &&
            asksAtLeast(URLQueryReader::percentDecode(pair.substr(equals + 1)), least)) {
            return true;
        }
        query = end == std::string_view::npos ? std::string_view{} : query.substr(end + 1);
    }
    return false;
}

bool parametersAskAtLeast(const nlohmann::json& parameters, std::int64_t least) {
    if (!parameters.is_object()) {
        return false;
    }
    const auto found = parameters.find(kPageSizeKey);
    if (found == parameters.end()) {
        return false;
    }
    if (found->is_number()) {
        return found->get<double>() >= static_cast<double>(least);
    }
    return found->is_string() && asksAtLeast(found->get_ref<const std::string&>(), least);
}

}  // namespace

std::size_t RestRequest::answerBytesBound() const {
    if (maximumAnswerBytes != 0) {
        return maximumAnswerBytes;
    }
    const bool wholeList =
        queryAsksAtLeast(url, kWholeListPageSize) || parametersAskAtLeast(parameters, kWholeListPageSize);
    return wholeList ? kWholeListAnswerBytes : 0;
}

}  // namespace quelto
