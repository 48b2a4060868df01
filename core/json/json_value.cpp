#include "core/json/json_value.h"

#include <simdjson.h>

#include <algorithm>
#include <atomic>
#include <cstring>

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

// Texts up to this size are parsed with a parser kept per thread.
constexpr size_t kKeepParserUpTo = 16u << 20;

std::string tooDeepError() {
  return "FormatException: the data nests deeper than " + std::to_string(kMaxJsonDepth) + " levels";
}

std::string decodeError(simdjson::error_code err) {
  if (err == simdjson::DEPTH_ERROR) return tooDeepError();
  return std::string("FormatException: ") + simdjson::error_message(err);
}

}  // namespace

JsonParseResult parseJson(std::string_view text) {
  // One parser per thread keeps its buffers between documents (small ones:
  // the store document has a reader of its own). A large text gets a parser
  // of its own that goes with it: kept per thread, its buffers (several
  // times the text) would stay for the rest of the run.
  thread_local simdjson::dom::parser parserOwned;
  thread_local simdjson::dom::parser& shared = limited(parserOwned);
  std::unique_ptr<simdjson::dom::parser> own;
  if (text.size() > kKeepParserUpTo) {
    own = std::make_unique<simdjson::dom::parser>();
    limited(*own);
  }
  simdjson::dom::parser& parser = own ? *own : shared;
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

namespace od = simdjson::ondemand;

// Strings this long are photos or alike: once copied out of the document,
// their pages go back to the system.
constexpr size_t kLongString = 64 * 1024;

// The text of a string value. Strings without escapes (photos always) are
// read straight from the document, not through the parser's string buffer,
// which would otherwise hold a second copy of every photo.
simdjson::error_code stringOf(od::value& v, std::string_view& out, std::string_view* raw) {
  std::string_view token = v.raw_json_token();
  if (token.empty() || token.front() != '"' ||
      std::memchr(token.data(), '\\', token.size()) != nullptr) {
    if (raw) *raw = {};
    return v.get_string().get(out);
  }
  od::raw_json_string ignored;
  if (auto err = v.get_raw_json_string().get(ignored)) return err;
  // The token runs to the next structural character: trailing blanks, then the quote.
  size_t end = token.size();
  while (end > 1 && token[end - 1] != '"') --end;
  if (end < 2) return simdjson::STRING_ERROR;
  out = token.substr(1, end - 2);
  if (raw) *raw = out;
  return simdjson::SUCCESS;
}

// Checks a whole value as the full parser would, without keeping anything.
// level is the nesting a container value would have; a non-empty container
// deeper than kMaxJsonDepth is refused (an empty one a level deeper passes).
simdjson::error_code validate(od::value v, int level) {
  od::json_type type;
  if (auto err = v.type().get(type)) return err;
  switch (type) {
    case od::json_type::object: {
      od::object o;
      if (auto err = v.get_object().get(o)) return err;
      for (auto field : o) {
        if (level > kMaxJsonDepth) return simdjson::DEPTH_ERROR;
        std::string_view key;
        if (auto err = field.unescaped_key().get(key)) return err;
        od::value x;
        if (auto err = field.value().get(x)) return err;
        if (auto err = validate(x, level + 1)) return err;
      }
      return simdjson::SUCCESS;
    }
    case od::json_type::array: {
      od::array a;
      if (auto err = v.get_array().get(a)) return err;
      for (auto element : a) {
        if (level > kMaxJsonDepth) return simdjson::DEPTH_ERROR;
        od::value x;
        if (auto err = element.get(x)) return err;
        if (auto err = validate(x, level + 1)) return err;
      }
      return simdjson::SUCCESS;
    }
    case od::json_type::string: {
      std::string_view s;
      return stringOf(v, s, nullptr);
    }
    case od::json_type::number: {
      od::number n;
      return v.get_number().get(n);
    }
    case od::json_type::boolean: {
      bool b;
      return v.get_bool().get(b);
    }
    case od::json_type::null: {
      bool isNull = false;
      if (auto err = v.is_null().get(isNull)) return err;
      return isNull ? simdjson::SUCCESS : simdjson::N_ATOM_ERROR;
    }
  }
  return simdjson::TAPE_ERROR;
}

// Loads e into t (from the full parser), reusing t's strings and vectors where the shapes agree.
void assignDom(JsonValue& t, simdjson::dom::element e) {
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
        assignDom(o[n].second, kv.value);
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
        assignDom(a[n], x);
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

// Documents up to this size are read with the full parser, which is
// quickest; larger ones (shops with photos) with the streaming one, which
// keeps the document in memory once instead of three times.
std::atomic<size_t> streamAbove{64u << 20};

od::json_type kindOf(simdjson::dom::element e) {
  using T = simdjson::dom::element_type;
  switch (e.type()) {
    case T::ARRAY: return od::json_type::array;
    case T::OBJECT: return od::json_type::object;
    case T::STRING: return od::json_type::string;
    case T::BOOL: return od::json_type::boolean;
    case T::NULL_VALUE: return od::json_type::null;
    default: return od::json_type::number;
  }
}

simdjson::dom::parser& threadParser() {
  // Reused per thread: fresh memory is slow to touch the first time.
  thread_local simdjson::dom::parser parser;
  thread_local simdjson::dom::parser& ready = limited(parser);
  return ready;
}

}  // namespace

struct JsonDocumentReader::Impl {
  PaddedText text;
  // Small documents: the full parser's values per top-level member.
  bool streaming = false;
  std::vector<simdjson::dom::element> domMembers;
  // The full parser of a text too large for the one kept per thread.
  std::unique_ptr<simdjson::dom::parser> domParser;
  // Large ones: owned, not shared per thread, since its buffers are as large
  // as the document and must go with the reader.
  std::unique_ptr<od::parser> parser;
  od::document doc;
  bool parsed = false;
  bool rootObject = false;
  // Members whose long strings were handed back: they cannot be read again.
  std::vector<std::string> spent;

  bool isSpent(std::string_view key) const {
    return std::find(spent.begin(), spent.end(), key) != spent.end();
  }

  // The top-level members in order, found while the text was checked.
  struct Member {
    std::string key;
    od::json_type type;
    size_t count;  // elements of an array
  };
  std::vector<Member> members;

  // A walk through the top-level members that goes on from where the last
  // look-up stopped: the lists are read in the order they are stored, so
  // the whole text is walked once, not once per list.
  bool open = false;
  od::object root;
  od::object_iterator it, end;
  long next = 0;         // the member *it gives next
  bool handed = false;   // *it was taken and its value handed out

  // The last top-level member with this key, -1 when there is none.
  long indexOf(std::string_view key) const {
    for (size_t i = members.size(); i-- > 0;)
      if (members[i].key == key) return static_cast<long>(i);
    return -1;
  }
  const Member* find(std::string_view key) const {
    long i = indexOf(key);
    return i < 0 ? nullptr : &members[static_cast<size_t>(i)];
  }

  bool seek(std::string_view key, od::value& out) {
    const long index = indexOf(key);
    if (!parsed || !rootObject || index < 0) return false;
    if (!open || index < next) {
      doc.rewind();
      if (doc.get_object().get(root) || root.begin().get(it) || root.end().get(end)) return false;
      open = true;
      next = 0;
      handed = false;
    }
    if (handed) {
      ++it;  // past what was handed out, read or not
      handed = false;
    }
    for (; it != end; ++it, ++next) {
      od::field f;
      if ((*it).get(f)) break;
      if (next == index) {
        handed = true;
        ++next;
        out = f.value();
        return true;
      }
    }
    open = false;
    return false;
  }

  // Loads v into t, reusing t's strings and vectors where the shapes agree.
  // With release, long strings' pages are handed back once copied.
  bool assign(JsonValue& t, od::value v, bool release) {
    od::json_type type;
    if (v.type().get(type)) return false;
    switch (type) {
      case od::json_type::object: {
        od::object obj;
        if (v.get_object().get(obj)) return false;
        if (!t.isObject()) t = JsonValue(JsonValue::Object{});
        auto& o = t.asObject();
        size_t n = 0;
        for (auto field : obj) {
          std::string_view key;
          if (field.unescaped_key().get(key)) return false;
          if (n < o.size()) {
            if (o[n].first != key) o[n].first.assign(key);
          } else {
            o.emplace_back(std::string(key), JsonValue());
          }
          od::value x;
          if (field.value().get(x) || !assign(o[n].second, x, release)) return false;
          ++n;
        }
        o.resize(n);
        return true;
      }
      case od::json_type::array: {
        od::array arr;
        if (v.get_array().get(arr)) return false;
        if (!t.isArray()) t = JsonValue(JsonValue::Array{});
        auto& a = t.asArray();
        size_t n = 0;
        for (auto element : arr) {
          od::value x;
          if (element.get(x)) return false;
          if (n >= a.size()) a.emplace_back();
          if (!assign(a[n], x, release)) return false;
          ++n;
        }
        a.resize(n);
        return true;
      }
      case od::json_type::string: {
        std::string_view s, raw;
        if (stringOf(v, s, &raw)) return false;
        if (t.isString()) t.asString().assign(s);
        else t = JsonValue(std::string(s));
        if (release && raw.size() >= kLongString) text.release(raw.data(), raw.data() + raw.size());
        return true;
      }
      case od::json_type::number: {
        od::number n;
        if (v.get_number().get(n)) return false;
        switch (n.get_number_type()) {
          case od::number_type::signed_integer: t = JsonValue(n.get_int64()); break;
          case od::number_type::unsigned_integer: t = JsonValue(static_cast<double>(n.get_uint64())); break;
          default: t = JsonValue(n.get_double()); break;
        }
        return true;
      }
      case od::json_type::boolean: {
        bool b = false;
        if (v.get_bool().get(b)) return false;
        t = JsonValue(b);
        return true;
      }
      case od::json_type::null: {
        bool isNull = false;
        if (v.is_null().get(isNull) || !isNull) return false;
        t = JsonValue();
        return true;
      }
    }
    return false;
  }
};

JsonDocumentReader::JsonDocumentReader() : impl_(std::make_unique<Impl>()) {}

size_t JsonDocumentReader::setStreamAbove(size_t bytes) { return streamAbove.exchange(bytes); }
JsonDocumentReader::~JsonDocumentReader() = default;

bool JsonDocumentReader::parse(std::string_view text, std::string* error) {
  PaddedText copy(text);
  if (!copy.valid()) {
    if (error) *error = decodeError(simdjson::MEMALLOC);
    return false;
  }
  return parse(std::move(copy), error);
}

bool JsonDocumentReader::parse(PaddedText text, std::string* error) {
  Impl& m = *impl_;
  m.parsed = false;
  m.rootObject = false;
  m.spent.clear();
  m.text = std::move(text);
  auto fail = [&](simdjson::error_code err) {
    if (error) *error = decodeError(err);
    m.text = PaddedText();
    return false;
  };
  if (!m.text.valid()) return fail(simdjson::MEMALLOC);
  m.members.clear();
  m.domMembers.clear();
  m.open = false;
  m.streaming = m.text.size() > streamAbove.load();
  if (!m.streaming) {
    simdjson::dom::element root;
    m.domParser.reset();
    if (m.text.size() > kKeepParserUpTo) {
      m.domParser = std::make_unique<simdjson::dom::parser>();
      limited(*m.domParser);
    }
    simdjson::dom::parser& parser = m.domParser ? *m.domParser : threadParser();
    if (auto err = parser.parse(m.text.data(), m.text.size(), false).get(root)) return fail(err);
    m.text = PaddedText();  // the parser holds what it needs
    if (root.type() == simdjson::dom::element_type::OBJECT) {
      for (simdjson::dom::key_value_pair kv : simdjson::dom::object(root.get_object().value_unsafe())) {
        size_t count = 0;
        if (kv.value.type() == simdjson::dom::element_type::ARRAY)
          count = simdjson::dom::array(kv.value.get_array().value_unsafe()).size();
        m.members.push_back({std::string(kv.key), kindOf(kv.value), count});
        m.domMembers.push_back(kv.value);
      }
    }
    m.parsed = true;
    m.rootObject = root.type() == simdjson::dom::element_type::OBJECT;
    return true;
  }
  if (!m.parser) m.parser = std::make_unique<od::parser>(simdjson::SIMDJSON_MAXSIZE_BYTES);
  // Deep nesting is refused by the walk below; the parser's own bound only
  // keeps it from running away first.
  if (auto err = m.parser->allocate(m.text.size(), 1024)) return fail(err);
  simdjson::padded_string_view input(m.text.data(), m.text.size(), m.text.capacity());
  if (auto err = m.parser->iterate(input).get(m.doc)) return fail(err);

  // The whole text is checked now, as a full parse would, so that a document
  // that cannot be read is found before anything is taken from it.
  od::json_type type;
  if (auto err = m.doc.type().get(type)) return fail(err);
  simdjson::error_code err = simdjson::SUCCESS;
  if (type == od::json_type::object) {
    // Checked member by member, noting each member's key, kind and length.
    od::object root;
    err = m.doc.get_object().get(root);
    if (!err) for (auto field : root) {
      if (err) break;
      std::string_view key;
      od::value x;
      od::json_type t;
      if ((err = field.unescaped_key().get(key)) || (err = field.value().get(x)) || (err = x.type().get(t))) break;
      m.members.push_back({std::string(key), t, 0});
      if (t == od::json_type::array) {
        od::array a;
        if ((err = x.get_array().get(a))) break;
        for (auto element : a) {
          od::value e;
          if ((err = element.get(e)) || (err = validate(e, 3))) break;
          ++m.members.back().count;
        }
      } else {
        err = validate(x, 2);
      }
    }
  } else if (type == od::json_type::array) {
    od::value root;
    err = m.doc.get_value().get(root);
    if (!err) err = validate(root, 1);
  } else if (type == od::json_type::string) {
    std::string_view s;
    err = m.doc.get_string().get(s);
  } else if (type == od::json_type::number) {
    od::number n;
    err = m.doc.get_number().get(n);
  } else if (type == od::json_type::boolean) {
    bool b;
    err = m.doc.get_bool().get(b);
  } else {
    bool isNull = false;
    err = m.doc.is_null().get(isNull);
    if (!err && !isNull) err = simdjson::N_ATOM_ERROR;
  }
  if (!err && (type == od::json_type::object || type == od::json_type::array)) {
    // Scalars are checked for what follows them by their getters; a
    // container is followed by blanks only.
    m.doc.rewind();
    std::string_view whole;
    err = m.doc.raw_json().get(whole);
    if (!err) {
      const char* end = m.text.data() + m.text.size();
      for (const char* p = whole.data() + whole.size(); p < end && !err; ++p)
        if (*p != ' ' && *p != '\t' && *p != '\n' && *p != '\r') err = simdjson::TRAILING_CONTENT;
    }
  }
  if (err) return fail(err);
  m.parsed = true;
  m.rootObject = type == od::json_type::object;
  return true;
}

bool JsonDocumentReader::rootIsObject() const { return impl_->parsed && impl_->rootObject; }

bool JsonDocumentReader::hasMember(std::string_view key) const { return impl_->find(key) != nullptr; }

bool JsonDocumentReader::memberIsNull(std::string_view key) const {
  const Impl::Member* m = impl_->find(key);
  return m && m->type == od::json_type::null;
}

bool JsonDocumentReader::memberIsArray(std::string_view key) const {
  const Impl::Member* m = impl_->find(key);
  return m && m->type == od::json_type::array;
}

size_t JsonDocumentReader::arraySize(std::string_view key) const {
  const Impl::Member* m = impl_->find(key);
  return m && m->type == od::json_type::array ? m->count : 0;
}

bool JsonDocumentReader::forEachElement(std::string_view key, const std::function<bool(const JsonValue&)>& fn) const {
  Impl& m = *impl_;
  if (!m.streaming) {
    const long i = m.parsed ? m.indexOf(key) : -1;
    if (i < 0 || m.domMembers[static_cast<size_t>(i)].type() != simdjson::dom::element_type::ARRAY) return false;
    JsonValue reused;
    for (simdjson::dom::element x : simdjson::dom::array(m.domMembers[static_cast<size_t>(i)].get_array().value_unsafe())) {
      assignDom(reused, x);
      if (!fn(reused)) return false;
    }
    return true;
  }
  if (m.isSpent(key)) return false;
  od::value v;
  od::array a;
  if (!m.seek(key, v) || v.get_array().get(a)) return false;
  // One pass: long strings are handed back as they are copied out.
  m.spent.emplace_back(key);
  JsonValue reused;
  for (auto element : a) {
    od::value x;
    if (element.get(x) || !m.assign(reused, x, true)) return false;
    if (!fn(reused)) return false;
  }
  return true;
}

std::optional<JsonValue> JsonDocumentReader::member(std::string_view key) const {
  Impl& m = *impl_;
  if (!m.streaming) {
    const long i = m.parsed ? m.indexOf(key) : -1;
    if (i < 0) return std::nullopt;
    return convert(m.domMembers[static_cast<size_t>(i)]);
  }
  if (m.isSpent(key)) return std::nullopt;
  od::value v;
  if (!m.seek(key, v)) return std::nullopt;
  JsonValue out;
  if (!m.assign(out, v, false)) return std::nullopt;
  return out;
}

}  // namespace motors
