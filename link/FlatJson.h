// The small flat JSON objects readings travel in over MQTT:
// {"unix_ms":1766000000123,"level_dbm":-73.0,"s_meter":"S9",...}
#pragma once

#include <optional>
#include <string>
#include <string_view>

// Read and written with nlohmann's JSON library.

// The number of the field name in a JSON object. None when the text is no
// object, the field is missing or its value is no number.
std::optional<double> JsonNumberField(std::string_view json, std::string_view name);

// text as a JSON string, quotes included: "\"S9+10\"".
std::string JsonString(std::string_view text);
