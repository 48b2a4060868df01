#pragma once
// JSON in and out of the web host: bounded parsing of request bodies and lossless writing.

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace webhost {

using Json = nlohmann::ordered_json;

// Deeper documents are refused before parsing: nothing the app sends nests beyond a few levels.
inline constexpr int kMaxJsonDepth = 64;
// A parsed body may take at most this many times its size (plus a little for small bodies). Real
// records come to 5-9 times by this estimate, even when every field is short or empty; floods of
// empty lists, objects or texts to 20 and more.
inline constexpr std::size_t kMaxJsonBlowUp = 12;
inline constexpr std::size_t kJsonBlowUpSlack = 64 * 1024;

// The parsed body, or nullopt with a short reason in *error.
std::optional<Json> parseJsonBody(std::string_view body, std::string* error);

// Compact text; invalid UTF-8 in stored texts is replaced rather than failing the answer.
std::string dumpJson(const Json& value);

// `_asB` of the app: true, 1, "1" or "true".
bool truthy(const Json* value);

// A uid as the app makes them (and the host's own): 1-64 of [A-Za-z0-9_-].
bool validUid(std::string_view uid);

// The text of value when it is a string, else nullopt.
std::optional<std::string> stringOf(const Json& object, const char* key);

}  // namespace webhost
