#include "json_input.h"

namespace webhost {
namespace {

bool tooDeep(std::string_view text) {
  int depth = 0;
  bool inString = false;
  bool escaped = false;
  for (char c : text) {
    if (inString) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') inString = false;
      continue;
    }
    if (c == '"') inString = true;
    else if (c == '[' || c == '{') {
      if (++depth > kMaxJsonDepth) return true;
    } else if (c == ']' || c == '}') --depth;
  }
  return false;
}

}  // namespace

std::optional<Json> parseJsonBody(std::string_view body, std::string* error) {
  if (tooDeep(body)) {
    *error = "The request nests too deeply.";
    return std::nullopt;
  }
  Json value = Json::parse(body.begin(), body.end(), nullptr, false);
  if (value.is_discarded()) {
    *error = "The request is not valid JSON.";
    return std::nullopt;
  }
  return value;
}

std::string dumpJson(const Json& value) {
  return value.dump(-1, ' ', false, nlohmann::detail::error_handler_t::replace);
}

bool truthy(const Json* value) {
  if (!value) return false;
  if (value->is_boolean()) return value->get<bool>();
  if (value->is_number_integer()) return value->get<std::int64_t>() == 1;
  if (value->is_number_unsigned()) return value->get<std::uint64_t>() == 1;
  if (value->is_number_float()) return value->get<double>() == 1.0;
  if (value->is_string()) {
    const auto& s = value->get_ref<const std::string&>();
    return s == "1" || s == "true";
  }
  return false;
}

bool validUid(std::string_view uid) {
  if (uid.empty() || uid.size() > 64) return false;
  for (char c : uid) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

std::optional<std::string> stringOf(const Json& object, const char* key) {
  if (!object.is_object()) return std::nullopt;
  auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

}  // namespace webhost
