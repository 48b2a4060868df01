#include "core/json/json_value.h"

#include <simdjson.h>

namespace motors {

const JsonValue* JsonValue::find(std::string_view key) const {
  if (!isObject()) return nullptr;
  const auto& o = asObject();
  for (auto it = o.rbegin(); it != o.rend(); ++it)
    if (it->first == key) return &it->second;
  return nullptr;
}

JsonValue* JsonValue::find(std::string_view key) {
  return const_cast<JsonValue*>(static_cast<const JsonValue*>(this)->find(key));
}

void JsonValue::set(std::string_view key, JsonValue value) {
  if (JsonValue* existing = find(key)) {
    *existing = std::move(value);
    return;
  }
  asObject().emplace_back(std::string(key), std::move(value));
}

namespace {

JsonValue convert(simdjson::dom::element e) {
  using T = simdjson::dom::element_type;
  switch (e.type()) {
    case T::ARRAY: {
      simdjson::dom::array a = e.get_array().value_unsafe();
      JsonValue::Array out;
      out.reserve(a.size());
      for (simdjson::dom::element x : a) out.push_back(convert(x));
      return JsonValue(std::move(out));
    }
    case T::OBJECT: {
      simdjson::dom::object o = e.get_object().value_unsafe();
      JsonValue::Object out;
      out.reserve(o.size());
      for (simdjson::dom::key_value_pair kv : o)
        out.emplace_back(std::string(kv.key), convert(kv.value));
      return JsonValue(std::move(out));
    }
    case T::INT64: return JsonValue(e.get_int64().value_unsafe());
    case T::UINT64: return JsonValue(static_cast<double>(e.get_uint64().value_unsafe()));
    case T::DOUBLE: return JsonValue(e.get_double().value_unsafe());
    case T::STRING: return JsonValue(std::string(e.get_string().value_unsafe()));
    case T::BOOL: return JsonValue(e.get_bool().value_unsafe());
    case T::NULL_VALUE: return JsonValue();
  }
  return JsonValue();
}

}  // namespace

JsonParseResult parseJson(std::string_view text) {
  // One parser per thread keeps its buffers between documents.
  thread_local simdjson::dom::parser parser;
  simdjson::dom::element root;
  auto err = parser.parse(text.data(), text.size(), true).get(root);
  if (err) {
    JsonParseResult r;
    r.error = std::string("FormatException: ") + simdjson::error_message(err);
    return r;
  }
  JsonParseResult r;
  r.value = convert(root);
  return r;
}

}  // namespace motors
