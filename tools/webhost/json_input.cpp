#include "json_input.h"

namespace webhost {
namespace {

// What a parse would cost, found without building anything: the nesting depth and a close
// estimate of the bytes the parsed document takes (value slots, containers, keys and texts as
// the library lays them out, with room for vector growth).
struct Shape {
  bool tooDeep = false;
  std::size_t bytes = 0;
};

Shape shapeOf(std::string_view text) {
  constexpr std::size_t kSlot = 16;       // one value
  constexpr std::size_t kContainer = 48;  // the vector or map a container owns, with its allocation
  constexpr std::size_t kKey = 32;        // the key text inside an object's member
  constexpr std::size_t kText = 48;       // the text object a string value owns, with its allocation
  constexpr std::size_t kShortText = 15;  // kept inside the text object itself
  Shape shape;
  int depth = 0;
  std::size_t slots = 0;
  std::size_t heap = 0;
  bool inString = false, escaped = false, inScalar = false;
  std::size_t stringStart = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (inString) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') {
        inString = false;
        std::size_t length = i - stringStart;
        if (length > kShortText) heap += length + 1 + 16;
        std::size_t j = i + 1;
        while (j < text.size() && (text[j] == ' ' || text[j] == '\t' || text[j] == '\n' || text[j] == '\r')) ++j;
        if (j < text.size() && text[j] == ':') slots += kKey;
        else {
          slots += kSlot;
          heap += kText;
        }
      }
      continue;
    }
    bool scalarChar = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || c == '-' || c == '+' ||
                      c == '.' || c == 'E';
    if (scalarChar) {
      if (!inScalar) slots += kSlot;
      inScalar = true;
      continue;
    }
    inScalar = false;
    if (c == '"') {
      inString = true;
      stringStart = i + 1;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxJsonDepth) {
        shape.tooDeep = true;
        return shape;
      }
      slots += kSlot;
      heap += kContainer;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  shape.bytes = slots + slots / 2 + heap;
  return shape;
}

}  // namespace

std::optional<Json> parseJsonBody(std::string_view body, std::string* error) {
  Shape shape = shapeOf(body);
  if (shape.tooDeep) {
    *error = "The request nests too deeply.";
    return std::nullopt;
  }
  // Real records take a few times their text; a body of tiny values would take many times more.
  if (shape.bytes > kMaxJsonBlowUp * body.size() + kJsonBlowUpSlack) {
    *error = "The request holds too many small values for its size.";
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
  // ':' as well: records made elsewhere may carry a prefix ("shop7:vd1").
  for (char c : uid) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '_' || c == '-' || c == ':';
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
