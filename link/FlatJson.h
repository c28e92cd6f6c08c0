// The small flat JSON objects readings travel in over MQTT:
// {"unix_ms":1766000000123,"level_dbm":-73.0,"s_meter":"S9",...}
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The number of the field name in a flat JSON object: one object whose
// values are numbers, strings, true, false or null (no nested objects or
// arrays). None when the text is no such object, the field is missing or its
// value is no number.
std::optional<double> JsonNumberField(std::string_view json, std::string_view name);

// text as a JSON string, quotes included: "\"S9+10\"".
std::string JsonString(std::string_view text);
