#include "foundation/JsonText.h"

#include <nlohmann/json.hpp>

namespace quelto {

nlohmann::json parseJsonText(std::string_view text) {
    // A nested value past the limit is skipped rather than built, and the whole text refused.
    bool tooDeep = false;
    const auto limitDepth = [&tooDeep](int depth, nlohmann::json::parse_event_t event, nlohmann::json&) {
        const bool opens = event == nlohmann::json::parse_event_t::object_start ||
                           event == nlohmann::json::parse_event_t::array_start;
        if (opens && static_cast<std::size_t>(depth) >= kMaxJsonDepth) {
            tooDeep = true;
        }
        return !tooDeep;
    };
    nlohmann::json value = nlohmann::json::parse(text, limitDepth, false);
    if (tooDeep) {
        return nlohmann::json(nlohmann::json::value_t::discarded);
    }
    return value;
}

std::string jsonText(const nlohmann::json& value, int indent) {
    return value.dump(indent, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace quelto
