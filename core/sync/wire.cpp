#include "core/sync/wire.h"

#include <charconv>
#include <cstring>

#include "core/json/json_writer.h"
#include "core/records/record_io.h"
#include "core/sync/kind_traits.h"

namespace motors {

using sync_detail::forEachKind;
using sync_detail::KindAt;
using sync_detail::withKind;

namespace {

// Keys that stay on the device: local ids, bulky lists that travel as kinds
// of their own, and the website's own tokens.
constexpr std::string_view kDropped[] = {"id",         "created_at",   "photos",      "papers",
                                         "photo_uids", "public_token", "share_token"};

bool dropped(std::string_view key) {
  for (auto d : kDropped)
    if (d == key) return true;
  return false;
}

// End of the JSON value starting at i. The text is a record's JSON form as
// our writer makes it, but a bad text must still never read past its end.
size_t skipValue(std::string_view t, size_t i) {
  const size_t n = t.size();
  if (i >= n) return n;
  char c = t[i];
  if (c == '"') {
    // Texts are most of a record: jump from quote to quote, and take a quote
    // as the end when an even number of backslashes precedes it.
    for (size_t from = i + 1; from < n;) {
      const void* q = std::memchr(t.data() + from, '"', n - from);
      if (!q) return n;
      const size_t at = static_cast<size_t>(static_cast<const char*>(q) - t.data());
      size_t slashes = 0;
      while (at - slashes > i + 1 && t[at - 1 - slashes] == '\\') ++slashes;
      if (slashes % 2 == 0) return at + 1;
      from = at + 1;
    }
    return n;
  }
  if (c == '{' || c == '[') {
    int depth = 0;
    while (i < n) {
      c = t[i];
      if (c == '"') {
        i = skipValue(t, i);
        continue;
      }
      if (c == '{' || c == '[') ++depth;
      else if ((c == '}' || c == ']') && --depth == 0) return i + 1;
      ++i;
    }
    return n;
  }
  while (i < n && t[i] != ',' && t[i] != '}' && t[i] != ']') ++i;
  return i;
}

const SyncRef* findRef(const SyncKind& kind, std::string_view key) {
  for (const auto& r : kind.refs)
    if (r.key == key) return &r;
  return nullptr;
}

std::string_view wireName(const SyncKind& kind, std::string_view key) {
  for (const auto& r : kind.renames)
    if (r.key == key) return r.wireKey;
  return key;
}

const std::string kNoPhotos = "[]";

// A paper's member, the last of repeated keys as the decoder keeps it.
const JsonValue* member(const PaperEntry& p, std::string_view key) {
  for (auto it = p.rbegin(); it != p.rend(); ++it)
    if (it->first == key) return &it->second;
  return nullptr;
}

}  // namespace

SyncUidMap buildUidMap(const MotorStore& store, size_t kind) {
  SyncUidMap map;
  withKind(kind, [&](auto kc) {
    const auto& list = KindAt<decltype(kc)::value>::list(store);
    map.reserve(list.size());
    for (const auto& r : list) map.emplace(r.id, r.uid);
  });
  return map;
}

void appendWireFromJson(size_t kindIndex, std::string_view t, const SyncUidMaps& maps, std::string& out) {
  const SyncKind& kind = syncKinds()[kindIndex];
  out.reserve(out.size() + t.size() + 64);
  out.push_back('{');
  bool first = true;
  auto member = [&](std::string_view key) {
    if (!first) out.push_back(',');
    first = false;
    out.push_back('"');
    out.append(key);
    out.append("\":");
  };
  const size_t n = t.size();
  size_t i = t.empty() ? 0 : 1;  // past '{'
  while (i < n && t[i] != '}') {
    if (t[i] == ',') ++i;
    if (i >= n || t[i] != '"') break;
    // Keys are the records' own names and never need escaping.
    const size_t keyEnd = t.find('"', i + 1);
    if (keyEnd == std::string_view::npos || keyEnd + 1 >= n) break;
    const std::string_view key = t.substr(i + 1, keyEnd - i - 1);
    const size_t valueStart = keyEnd + 2;  // past '":'
    i = skipValue(t, valueStart);
    const std::string_view value = t.substr(valueStart, i - valueStart);
    if (dropped(key)) continue;
    if (const SyncRef* ref = findRef(kind, key)) {
      member(ref->wireKey);
      int64_t id = 0;
      auto res = std::from_chars(value.data(), value.data() + value.size(), id);
      const SyncUidMap* map = maps[ref->target];
      const std::string* uid = nullptr;
      if (map && res.ec == std::errc() && res.ptr == value.data() + value.size()) {
        auto it = map->find(id);
        if (it != map->end()) uid = &it->second;
      }
      if (uid) appendQuoted(out, *uid);
      else out.append("null");
      continue;
    }
    member(wireName(kind, key));
    out.append(value);
  }
  out.push_back('}');
}

void appendRecordWire(const MotorStore& store, size_t kind, size_t index, const SyncUidMaps& maps,
                      std::string& scratch, std::string& out) {
  const std::string* text = nullptr;
  withKind(kind, [&](auto kc) {
    constexpr size_t K = decltype(kc)::value;
    using Record = typename KindAt<K>::Record;
    const auto& r = KindAt<K>::list(store)[index];
    // The text the last save made serves as it is: a vehicle's holds no
    // photos (they are spliced in only when the document is written).
    text = store.syncSavedText<Record>(index);
    if (text) return;
    scratch.clear();
    JsonWriter w(scratch);
    // Photos never travel with the record: leave them out of the text.
    if constexpr (K == kKindVehicle) r.writeJson(w, &kNoPhotos);
    else r.writeJson(w);
    text = &scratch;
  });
  appendWireFromJson(kind, *text, maps, out);
}

void appendPaperWire(const Vehicle& vehicle, size_t index, std::string& out) {
  const PaperEntry& p = vehicle.papers[index];
  JsonWriter w(out);
  w.beginObject();
  w.field("uid", paperText(p, "uid"));
  w.field("vehicle_uid", vehicle.uid);
  w.key("item");
  if (const JsonValue* item = member(p, "item")) w.value(*item);
  else w.null();
  w.key("status");
  const JsonValue* status = member(p, "status");
  if (status && !status->isNull()) w.value(*status);
  else w.string("pending");
  w.key("note");
  if (const JsonValue* note = member(p, "note")) w.value(*note);
  else w.null();
  w.field("sort_order", static_cast<int64_t>(index));
  w.endObject();
}

std::string photoUploadWire(std::string_view vehicleUid, std::string_view photoUid, std::string_view data,
                            size_t sortOrder) {
  std::string out;
  out.reserve(data.size() + photoUid.size() + vehicleUid.size() + 64);
  JsonWriter w(out);
  w.beginObject();
  w.field("uid", photoUid);
  w.field("vehicle_uid", vehicleUid);
  w.field("data", data);
  w.field("sort_order", static_cast<int64_t>(sortOrder));
  w.endObject();
  return out;
}

std::string profileJson(const MotorStore& store) {
  std::string out;
  JsonWriter w(out);
  w.beginObject();
  w.field("name", store.shopName());
  w.field("tagline", store.shopTagline());
  w.field("phone", store.shopPhone());
  w.field("address", store.shopAddress());
  // The dealer's own details travel only once set, so the profile of a shop
  // without them stays as the website knows it.
  if (!store.shopUpiId().empty()) w.field("upi_id", store.shopUpiId());
  if (!store.authCertNo().empty()) w.field("auth_cert_no", store.authCertNo());
  if (store.authValidTill()) w.field("auth_valid_till", store.authValidTill()->dateString());
  w.endObject();
  return out;
}

std::vector<SyncWireItem> syncOutgoing(const MotorStore& store) {
  std::array<SyncUidMap, kSyncKindCount> owned;
  SyncUidMaps maps{};
  for (const auto& kind : syncKinds())
    for (const auto& ref : kind.refs)
      if (!maps[ref.target]) {
        owned[ref.target] = buildUidMap(store, ref.target);
        maps[ref.target] = &owned[ref.target];
      }

  std::vector<SyncWireItem> out;
  std::unordered_map<std::string, size_t> at;
  auto put = [&](std::string key, std::string wire) {
    auto [it, fresh] = at.emplace(key, out.size());
    if (fresh) out.push_back({std::move(key), std::move(wire)});
    else out[it->second].wire = std::move(wire);
  };
  std::string scratch;
  forEachKind([&](auto kc) {
    constexpr size_t K = decltype(kc)::value;
    const auto& list = KindAt<K>::list(store);
    for (size_t i = 0; i < list.size(); ++i) {
      std::string wire;
      appendRecordWire(store, K, i, maps, scratch, wire);
      put(syncKey(syncKinds()[K].name, list[i].uid), std::move(wire));
    }
  });
  for (const Vehicle& v : store.vehicles())
    for (size_t p = 0; p < v.papers.size(); ++p) {
      std::string wire;
      appendPaperWire(v, p, wire);
      put(syncKey(kPaperKind, paperText(v.papers[p], "uid")), std::move(wire));
    }
  return out;
}

}  // namespace motors
