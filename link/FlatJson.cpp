#include "link/FlatJson.h"

#include <nlohmann/json.hpp>

std::optional<double> JsonNumberField(std::string_view json, std::string_view name) {
    // No exceptions: text that is no JSON comes back as a discarded value.
    const nlohmann::json object = nlohmann::json::parse(json, nullptr, false);
    if (!object.is_object())
        return std::nullopt;
    const auto field = object.find(name);
    if (field == object.end() || !field->is_number())
        return std::nullopt;
    return field->get<double>();
}

std::string JsonString(std::string_view text) {
    // Bytes that are no UTF-8 become U+FFFD instead of an exception.
    return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}
