#include "core/json/json_value.h"

#include <simdjson.h>

#include <algorithm>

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

int jsonDepth(const JsonValue& v) {
  int inner = 0;
  if (v.isArray()) {
    for (const auto& e : v.asArray()) inner = std::max(inner, jsonDepth(e));
  } else if (v.isObject()) {
    for (const auto& m : v.asObject()) inner = std::max(inner, jsonDepth(m.second));
  } else {
    return 0;
  }
  return inner + 1;
}

namespace {

// The parser refuses deeper documents itself, at no extra cost. It counts a
// value inside the deepest array or object as a level of its own, so it is
// given one level more; parseJson checks the exact depth of what it returns,
// and the store reads nothing nested but papers, which have a bound of their own.
simdjson::dom::parser& limited(simdjson::dom::parser& p) {
  // Should this fail, the first parse allocates again and reports it.
  (void)!p.allocate(simdjson::SIMDJSON_PADDING, kMaxJsonDepth + 1);
  return p;
}

std::string tooDeepError() {
  return "FormatException: the data nests deeper than " + std::to_string(kMaxJsonDepth) + " levels";
}

std::string decodeError(simdjson::error_code err) {
  if (err == simdjson::DEPTH_ERROR) return tooDeepError();
  return std::string("FormatException: ") + simdjson::error_message(err);
}

}  // namespace

simdjson::dom::parser& threadParser() {
  thread_local simdjson::dom::parser parser;
  thread_local simdjson::dom::parser& ready = limited(parser);
  return ready;
}

JsonParseResult parseJson(std::string_view text) {
  // One parser per thread keeps its buffers between documents (apart from
  // the document reader's, whose parse stays alive while it is read).
  thread_local simdjson::dom::parser parserOwned;
  thread_local simdjson::dom::parser& parser = limited(parserOwned);
  simdjson::dom::element root;
  auto err = parser.parse(text.data(), text.size(), true).get(root);
  if (err) {
    JsonParseResult r;
    r.error = decodeError(err);
    return r;
  }
  JsonParseResult r;
  r.value = convert(root);
  if (jsonDepth(*r.value) > kMaxJsonDepth) {
    r.value.reset();
    r.error = tooDeepError();
  }
  return r;
}

}  // namespace motors

namespace motors {

namespace {

// Loads e into t, reusing t's strings and vectors where the shapes agree.
void assignInPlace(JsonValue& t, simdjson::dom::element e) {
  using T = simdjson::dom::element_type;
  switch (e.type()) {
    case T::OBJECT: {
      if (!t.isObject()) t = JsonValue(JsonValue::Object{});
      auto& o = t.asObject();
      size_t n = 0;
      for (simdjson::dom::key_value_pair kv : simdjson::dom::object(e.get_object().value_unsafe())) {
        if (n < o.size()) {
          if (o[n].first != kv.key) o[n].first.assign(kv.key);
        } else {
          o.emplace_back(std::string(kv.key), JsonValue());
        }
        assignInPlace(o[n].second, kv.value);
        ++n;
      }
      o.resize(n);
      return;
    }
    case T::ARRAY: {
      if (!t.isArray()) t = JsonValue(JsonValue::Array{});
      auto& a = t.asArray();
      size_t n = 0;
      for (simdjson::dom::element x : simdjson::dom::array(e.get_array().value_unsafe())) {
        if (n >= a.size()) a.emplace_back();
        assignInPlace(a[n], x);
        ++n;
      }
      a.resize(n);
      return;
    }
    case T::STRING: {
      std::string_view s = e.get_string().value_unsafe();
      if (t.isString()) t.asString().assign(s);
      else t = JsonValue(std::string(s));
      return;
    }
    default:
      t = convert(e);
  }
}

}  // namespace

struct JsonDocumentReader::Impl {
  // Parsers keep large buffers; reusing one per thread saves fresh memory,
  // which is slow to touch the first time.
  simdjson::dom::parser& parser = threadParser();
  simdjson::dom::element root;
  bool parsed = false;

  bool find(std::string_view key, simdjson::dom::element& out) const {
    if (!parsed || root.type() != simdjson::dom::element_type::OBJECT) return false;
    bool found = false;
    for (simdjson::dom::key_value_pair kv : simdjson::dom::object(root.get_object().value_unsafe())) {
      if (kv.key == key) {
        out = kv.value;
        found = true;
      }
    }
    return found;
  }
};

JsonDocumentReader::JsonDocumentReader() : impl_(std::make_unique<Impl>()) {}
JsonDocumentReader::~JsonDocumentReader() = default;

bool JsonDocumentReader::parse(std::string_view text, std::string* error) {
  impl_->parsed = false;
  auto err = impl_->parser.parse(text.data(), text.size(), true).get(impl_->root);
  if (err) {
    if (error) *error = decodeError(err);
    return false;
  }
  impl_->parsed = true;
  return true;
}

bool JsonDocumentReader::rootIsObject() const {
  return impl_->parsed && impl_->root.type() == simdjson::dom::element_type::OBJECT;
}

bool JsonDocumentReader::hasMember(std::string_view key) const {
  simdjson::dom::element e;
  return impl_->find(key, e);
}

bool JsonDocumentReader::memberIsNull(std::string_view key) const {
  simdjson::dom::element e;
  return impl_->find(key, e) && e.type() == simdjson::dom::element_type::NULL_VALUE;
}

bool JsonDocumentReader::memberIsArray(std::string_view key) const {
  simdjson::dom::element e;
  return impl_->find(key, e) && e.type() == simdjson::dom::element_type::ARRAY;
}

size_t JsonDocumentReader::arraySize(std::string_view key) const {
  simdjson::dom::element e;
  if (!impl_->find(key, e) || e.type() != simdjson::dom::element_type::ARRAY) return 0;
  return simdjson::dom::array(e.get_array().value_unsafe()).size();
}

bool JsonDocumentReader::forEachElement(std::string_view key, const std::function<bool(const JsonValue&)>& fn) const {
  simdjson::dom::element e;
  if (!impl_->find(key, e) || e.type() != simdjson::dom::element_type::ARRAY) return false;
  JsonValue reused;
  for (simdjson::dom::element x : simdjson::dom::array(e.get_array().value_unsafe())) {
    assignInPlace(reused, x);
    if (!fn(reused)) return false;
  }
  return true;
}

std::optional<JsonValue> JsonDocumentReader::member(std::string_view key) const {
  simdjson::dom::element e;
  if (!impl_->find(key, e)) return std::nullopt;
  return convert(e);
}

}  // namespace motors
