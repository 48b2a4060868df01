#include "core/sync/sync_exchange.h"

#include "core/payments/upi.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <unordered_set>

#include "core/json/json_writer.h"
#include "core/json/read_rules.h"
#include "core/store/motor_store.h"
#include "core/sync/kind_traits.h"
#include "core/sync/wire.h"

namespace motors {

using sync_detail::KindAt;
using sync_detail::withKind;

void prepareSync(MotorStore& store, SyncState& state, bool replaceLocal) {
  if (replaceLocal && !state.cursor) {
    store.clearForSync();
    state.prints.clear();
    // The emptied profile is no news for the website: sending it would wipe the
    // shop's name there. It goes up again once the user changes it.
    state.profilePrint = fingerprint(profileJson(store));
  }
  store.ensureUids();
}

// ---- the request ----

SyncRequest buildSyncRequest(const MotorStore& store, SyncState& state, WireCache& cache) {
  WireCache::Comparison c = cache.compare(store, state.prints);
  SyncRequest req;

  size_t bytes = 256;
  for (const auto& ch : c.changes) bytes += ch.wire.size() + 1;
  req.body.reserve(bytes + c.deleted.size() * 48);
  JsonWriter w(req.body);
  w.beginObject();
  w.key("since");
  if (state.cursor) w.string(*state.cursor);
  else w.null();

  w.key("changes");
  w.beginObject();
  std::string_view open;
  for (const auto& ch : c.changes) {
    // Items of one kind lie together in the outgoing order.
    if (ch.kind != open) {
      if (!open.empty()) w.endArray();
      w.key(ch.kind);
      w.beginArray();
      open = ch.kind;
    }
    w.raw(ch.wire);
  }
  if (!open.empty()) w.endArray();
  w.endObject();

  w.key("deleted");
  w.beginArray();
  for (const auto& key : c.deleted) {
    w.beginObject();
    w.field("kind", syncKeyKind(key));
    w.field("uid", syncKeyUid(key));
    w.endObject();
  }
  w.endArray();

  const std::string profile = profileJson(store);
  std::string print = fingerprint(profile);
  if (print != state.profilePrint) {
    w.key("profile");
    w.raw(profile);
    req.profilePrint = std::move(print);
  }
  w.endObject();

  req.sent = std::move(c.sent);
  req.deleted = std::move(c.deleted);
  return req;
}

void recordSent(SyncState& state, const SyncRequest& request) {
  for (const auto& [key, print] : request.sent) state.prints.set(key, print);
  for (const auto& key : request.deleted) state.prints.erase(key);
  if (request.profilePrint) state.profilePrint = *request.profilePrint;
}

// ---- reading the answer ----

const std::vector<JsonValue>* SyncAnswer::itemsOf(std::string_view kind) const {
  for (const auto& [k, items] : records)
    if (k == kind) return &items;
  return nullptr;
}

namespace {

bool absent(const JsonValue* v) { return v == nullptr || v->isNull(); }

// The text of a value the way the website's ids are taken; absent for a
// missing or null value.
std::optional<std::string> textOf(const JsonValue* v) {
  if (absent(v)) return std::nullopt;
  return textForm(*v);
}

bool knownKind(std::string_view kind) { return syncOrderPosition(kind) >= 0; }

bool listOfTexts(const JsonValue* v) { return absent(v) || v->isArray(); }

bool listOfObjects(const JsonValue* v) {
  if (absent(v)) return true;
  if (!v->isArray()) return false;
  return std::all_of(v->asArray().begin(), v->asArray().end(), [](const JsonValue& e) { return e.isObject(); });
}

bool fail(std::string* error, std::string message) {
  if (error) *error = std::move(message);
  return false;
}

// Uids as this app makes them (16 hex digits) and as the website and other
// devices do ("shop7:vd1"): 1 to 64 letters, digits, "_", "-" and ":". Uids
// travel back in keys, deletions and file names, and the website refuses a
// request holding a uid it would not take, so nothing else may get in.
bool plainUid(std::string_view uid) {
  if (uid.empty() || uid.size() > 64) return false;
  return std::all_of(uid.begin(), uid.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == ':';
  });
}

// The uids a vehicle item brings along with it: its photos' and its papers'.
bool plainInnerUids(const JsonValue& item) {
  if (const JsonValue* photoUids = item.find("photo_uids"); photoUids && photoUids->isArray())
    for (const JsonValue& u : photoUids->asArray())
      if (!plainUid(textForm(u))) return false;
  if (const JsonValue* papers = item.find("papers"); papers && papers->isArray())
    for (const JsonValue& p : papers->asArray()) {
      auto uid = textOf(p.find("uid"));
      if (uid && !uid->empty() && !plainUid(*uid)) return false;  // an empty one is given on saving
    }
  return true;
}

bool papersFit(const JsonValue* papers) {
  if (absent(papers) || !papers->isArray()) return true;
  return std::all_of(papers->asArray().begin(), papers->asArray().end(),
                     [](const JsonValue& p) { return jsonDepth(p) <= kMaxPaperDepth; });
}

bool checkItem(std::string_view kind, size_t index, const JsonValue& item, std::string* error) {
  const std::string where = "\"records\".\"" + std::string(kind) + "\" item " + std::to_string(index);
  if (!item.isObject()) return fail(error, where + " is not an object");
  auto uid = textOf(item.find("uid"));
  if (!uid || uid->empty()) return fail(error, where + " has no uid");
  if (!plainUid(*uid)) return fail(error, where + " has a uid this app does not take");
  if (kind == "vehicle") {
    // These would make the vehicle unreadable.
    if (!listOfTexts(item.find("photos"))) return fail(error, where + ": \"photos\" is not a list");
    if (!listOfTexts(item.find("photo_uids"))) return fail(error, where + ": \"photo_uids\" is not a list");
    if (!listOfObjects(item.find("papers"))) return fail(error, where + ": \"papers\" is not a list of objects");
    if (!papersFit(item.find("papers"))) return fail(error, where + ": a paper nests too deeply");
    if (!plainInnerUids(item)) return fail(error, where + " holds a uid this app does not take");
  }
  // A paper is kept as it comes, and lies deeper in the store than in the answer.
  if (kind == kPaperKind && jsonDepth(item) > kMaxPaperDepth) return fail(error, where + " nests too deeply");
  return true;
}

// The website's change number as text: a whole number, 0 or more, that fits
// in 64 bits, sent as text or as a number. Absent for anything else, which
// the website could never take back as "since".
std::optional<std::string> cursorText(const JsonValue& v) {
  if (v.isInt()) return v.asInt() >= 0 ? std::optional<std::string>(std::to_string(v.asInt())) : std::nullopt;
  if (!v.isString()) return std::nullopt;
  const std::string& s = v.asString();
  if (s.empty() || !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  if (!parseIntText(s)) return std::nullopt;  // more digits than fit
  return s;
}

}  // namespace

std::optional<SyncAnswer> readSyncAnswer(JsonValue answer, std::string* error) {
  if (!answer.isObject()) {
    fail(error, "the answer is not an object");
    return std::nullopt;
  }
  SyncAnswer out;
  JsonValue* records = answer.find("records");
  if (!absent(records)) {
    if (!records->isObject()) {
      fail(error, "\"records\" is not an object");
      return std::nullopt;
    }
    for (auto& [kind, items] : records->asObject()) {
      if (!knownKind(kind)) continue;
      std::vector<JsonValue> list;
      if (!items.isNull()) {
        if (!items.isArray()) {
          fail(error, "\"records\".\"" + kind + "\" is not a list");
          return std::nullopt;
        }
        std::unordered_set<std::string> uids;
        for (size_t i = 0; i < items.asArray().size(); ++i) {
          if (!checkItem(kind, i, items.asArray()[i], error)) return std::nullopt;
          // Two items under one uid would be one record here and two there.
          if (!uids.insert(*textOf(items.asArray()[i].find("uid"))).second) {
            fail(error, "\"records\".\"" + kind + "\" item " + std::to_string(i) + " repeats a uid");
            return std::nullopt;
          }
        }
        list = std::move(items.asArray());
      }
      // A kind named twice: the last list counts, in the first one's place.
      const std::string& name = kind;  // clang 14 cannot capture a structured binding
      auto same = std::find_if(out.records.begin(), out.records.end(), [&](const auto& r) { return r.first == name; });
      if (same != out.records.end()) same->second = std::move(list);
      else out.records.emplace_back(kind, std::move(list));
    }
  }

  const JsonValue* deleted = answer.find("deleted");
  if (!absent(deleted)) {
    if (!deleted->isArray()) {
      fail(error, "\"deleted\" is not a list");
      return std::nullopt;
    }
    for (size_t i = 0; i < deleted->asArray().size(); ++i) {
      const JsonValue& d = deleted->asArray()[i];
      if (!d.isObject()) {
        fail(error, "\"deleted\" item " + std::to_string(i) + " is not an object");
        return std::nullopt;
      }
      auto kind = textOf(d.find("kind"));
      auto uid = textOf(d.find("uid"));
      // Nothing here could carry a missing kind or uid.
      if (kind && uid && !plainUid(*uid)) {
        fail(error, "\"deleted\" item " + std::to_string(i) + " has a uid this app does not take");
        return std::nullopt;
      }
      if (kind && uid) out.deleted.emplace_back(std::move(*kind), std::move(*uid));
    }
  }

  // Without a cursor the one held stays: losing it would make the next
  // exchange a first link again.
  if (const JsonValue* cursor = answer.find("cursor"); !absent(cursor)) {
    out.cursor = cursorText(*cursor);
    if (!out.cursor) {
      fail(error, "\"cursor\" is not a whole number of 0 or more");
      return std::nullopt;
    }
  }
  auto object = [&](const char* key) -> std::optional<JsonValue> {
    JsonValue* v = answer.find(key);
    if (v && v->isObject()) return std::move(*v);
    return std::nullopt;
  };
  out.profile = object("profile");
  out.showroom = object("showroom");
  out.care = object("care");
  return out;
}

// ---- applying the answer ----

namespace {

// Lookups over the store's lists while an answer is applied: uid → index
// and the largest id per kind, made when first needed and kept up to date
// as records are added (removals come only after every record is in).
class Applier {
 public:
  explicit Applier(MotorStore& store) : store_(store) {}

  template <size_t K>
  std::optional<size_t> indexOf(const std::string& uid) {
    auto& map = index<K>();
    auto it = map.find(uid);
    if (it == map.end()) return std::nullopt;
    return it->second;
  }

  JsonValue localId(size_t kind, const JsonValue* value) {
    auto uid = textOf(value);
    if (!uid) return JsonValue();
    JsonValue id;
    withKind(kind, [&](auto kc) {
      constexpr size_t K = decltype(kc)::value;
      if (auto i = indexOf<K>(*uid)) id = JsonValue(KindAt<K>::list(store_)[*i].id);
    });
    return id;
  }

  template <size_t K>
  void apply(const JsonValue& item) {
    using Record = typename KindAt<K>::Record;
    const SyncKind& kind = syncKinds()[K];
    const auto& list = KindAt<K>::list(store_);
    const std::string uid = *textOf(item.find("uid"));
    const std::optional<size_t> at = indexOf<K>(uid);

    // The local record's JSON form, then the website's value for every key it sends.
    JsonValue merged = at ? localJson<K>(list[*at]) : JsonValue(JsonValue::Object{});
    for (const auto& [key, value] : item.asObject()) {
      if (key == "updated_at" || key == "url") continue;
      if (key.ends_with("_uid")) {
        const std::string local = idKey(key);
        if (const SyncRef* ref = findRef(kind, local)) {
          merged.set(local, localId(ref->target, &value));
          continue;
        }
      }
      merged.set(localName(kind, key), value);
    }
    if constexpr (K == kKindEnquiry) {
      if (absent(merged.find("created_at"))) {
        const JsonValue* updated = item.find("updated_at");
        merged.set("created_at", updated ? *updated : JsonValue());
      }
    }
    const int64_t id = at ? list[*at].id : nextId<K>();
    if (id == 0) return;  // no id left in the list: not taken, so it comes again next time
    merged.set("id", JsonValue(id));
    merged.set("uid", JsonValue(uid));

    std::optional<Record> record = Record::fromJson(merged);
    if (!record) return;  // checked with the answer; never met
    size_t placed = 0;
    if constexpr (K == kKindVehicle) placed = store_.syncPutVehicle(std::move(*record), at, item.find("photos") == nullptr);
    else placed = store_.syncPut(std::move(*record), at);
    if (!at) {
      index<K>().emplace(uid, placed);
      maxIds_[K] = id;
    }
  }

 private:
  template <size_t K>
  std::unordered_map<std::string, size_t>& index() {
    auto& map = byUid_[K];
    if (!built_[K]) {
      built_[K] = true;
      const auto& list = KindAt<K>::list(store_);
      map.reserve(list.size());
      // The first record with a uid is the one the website's item updates.
      for (size_t i = 0; i < list.size(); ++i) map.emplace(list[i].uid, i);
    }
    return map;
  }

  template <size_t K>
  int64_t nextId() {
    constexpr int64_t kLast = std::numeric_limits<int64_t>::max();
    if (!maxIds_[K]) {
      const int64_t next = KindAt<K>::list(store_).nextId();
      maxIds_[K] = next == 0 ? kLast : next - 1;
    }
    return *maxIds_[K] == kLast ? 0 : *maxIds_[K] + 1;
  }

  template <size_t K>
  static JsonValue localJson(const typename KindAt<K>::Record& r) {
    std::string text;
    JsonWriter w(text);
    if constexpr (K == kKindVehicle) {
      // The photos stay in place in the store; only keys the item sends change.
      static const std::string kNoPhotos = "[]";
      r.writeJson(w, &kNoPhotos);
    } else {
      r.writeJson(w);
    }
    JsonParseResult parsed = parseJson(text);
    return parsed.value ? std::move(*parsed.value) : JsonValue(JsonValue::Object{});
  }

  // vehicle_uid → vehicle_id; every "_uid" is replaced.
  static std::string idKey(std::string_view key) {
    std::string out;
    size_t from = 0;
    for (size_t at = key.find("_uid"); at != std::string_view::npos; at = key.find("_uid", from)) {
      out.append(key.substr(from, at - from));
      out.append("_id");
      from = at + 4;
    }
    out.append(key.substr(from));
    return out;
  }

  static const SyncRef* findRef(const SyncKind& kind, std::string_view key) {
    for (const auto& r : kind.refs)
      if (r.key == key) return &r;
    return nullptr;
  }

  static std::string_view localName(const SyncKind& kind, std::string_view wireKey) {
    for (const auto& r : kind.renames)
      if (r.wireKey == wireKey) return r.key;
    return wireKey;
  }

  MotorStore& store_;
  std::array<std::unordered_map<std::string, size_t>, kSyncKindCount> byUid_;
  std::array<bool, kSyncKindCount> built_{};
  std::array<std::optional<int64_t>, kSyncKindCount> maxIds_{};
};

void applyPaper(MotorStore& store, const JsonValue& item) {
  const std::string uid = *textOf(item.find("uid"));
  auto vehicleUid = textOf(item.find("vehicle_uid"));
  if (!vehicleUid) return;
  PaperEntry paper;
  paper.emplace_back("uid", JsonValue(uid));
  const JsonValue* text = item.find("item");
  paper.emplace_back("item", text ? *text : JsonValue());
  const JsonValue* status = item.find("status");
  paper.emplace_back("status", absent(status) ? JsonValue("pending") : *status);
  if (const JsonValue* note = item.find("note"); !absent(note)) paper.emplace_back("note", *note);

  std::optional<int64_t> sortOrder;
  if (const JsonValue* so = item.find("sort_order"); so && so->isNumber()) {
    // Far outside any list, a number only needs to stay that way.
    const double d = std::trunc(so->asNumber());
    sortOrder = d < -1e15 ? int64_t{-1} : d > 1e15 ? int64_t{1} << 50 : static_cast<int64_t>(d);
  }
  store.syncPutPaper(*vehicleUid, std::move(paper), sortOrder);
}

void deleteLocal(MotorStore& store, std::string_view kind, std::string_view uid) {
  if (kind == kPaperKind) {
    store.syncRemovePaper(uid);
  } else if (kind == kPhotoKind) {
    store.syncRemovePhoto(uid);
  } else if (auto k = syncKindIndex(kind)) {
    withKind(*k, [&](auto kc) {
      using Record = typename KindAt<decltype(kc)::value>::Record;
      store.syncRemove<Record>(uid);
    });
  }
}

}  // namespace

std::vector<PhotoDownload> applySyncRecords(MotorStore& store, const SyncAnswer& answer) {
  Applier applier(store);
  std::vector<PhotoDownload> downloads;
  for (std::string_view kind : syncOrder()) {
    const std::vector<JsonValue>* items = answer.itemsOf(kind);
    if (!items) continue;
    if (kind == kPaperKind) {
      for (const JsonValue& item : *items) applyPaper(store, item);
    } else if (kind == kPhotoKind) {
      std::unordered_set<std::string> listed;
      for (const JsonValue& item : *items) {
        const std::string uid = *textOf(item.find("uid"));
        auto vehicleUid = textOf(item.find("vehicle_uid"));
        auto url = textOf(item.find("url"));
        if (!vehicleUid || !url || url->empty() || listed.count(uid)) continue;
        auto i = applier.indexOf<kKindVehicle>(*vehicleUid);
        if (!i) continue;
        const Vehicle& v = store.vehicles()[*i];
        if (std::find(v.photoUids.begin(), v.photoUids.end(), uid) != v.photoUids.end()) continue;
        listed.insert(uid);
        downloads.push_back({*vehicleUid, uid, *url});
      }
    } else {
      withKind(*syncKindIndex(kind), [&](auto kc) {
        for (const JsonValue& item : *items) applier.apply<decltype(kc)::value>(item);
      });
    }
  }
  return downloads;
}

void finishSyncAnswer(MotorStore& store, SyncState& state, WireCache& cache, const SyncAnswer& answer) {
  for (const auto& [kind, uid] : answer.deleted) {
    deleteLocal(store, kind, uid);
    state.prints.erase(syncKey(kind, uid));
  }

  // What was received and is here now no longer needs to go back; what
  // could not be applied stays out of prints.
  std::vector<std::pair<std::string, std::string>> keys;
  std::unordered_set<std::string_view> heldPhotos;
  bool photosListed = false;
  for (const auto& [kind, items] : answer.records) {
    for (const JsonValue& item : items) {
      std::string uid = *textOf(item.find("uid"));
      if (kind == kPhotoKind) {
        if (!photosListed) {
          photosListed = true;
          for (const Vehicle& v : store.vehicles())
            for (const auto& p : v.photoUids) heldPhotos.insert(p);
        }
        if (heldPhotos.count(uid)) state.prints.set(syncKey(kind, uid), "p");
        continue;
      }
      keys.emplace_back(kind, std::move(uid));
    }
  }
  const auto prints = cache.fingerprints(store, keys);
  for (size_t i = 0; i < keys.size(); ++i)
    if (prints[i]) state.prints.set(syncKey(keys[i].first, keys[i].second), *prints[i]);

  if (answer.profile) {
    auto pick = [&](const char* key, const std::string& current) {
      auto text = textOf(answer.profile->find(key));
      return text && !text->empty() ? *text : current;
    };
    store.syncSetProfile(pick("name", store.shopName()), pick("tagline", store.shopTagline()),
                         pick("phone", store.shopPhone()), pick("address", store.shopAddress()));
    const JsonValue* till = answer.profile->find("auth_valid_till");
    OptDate validTill = till && asDate(till) ? asDate(till) : store.authValidTill();
    std::string upi = pick("upi_id", store.shopUpiId());
    if (!isUpiId(upi)) upi = store.shopUpiId();  // a malformed one from elsewhere is not taken
    store.syncSetDealerProfile(std::move(upi), pick("auth_cert_no", store.authCertNo()), validTill);
    state.profilePrint = fingerprint(profileJson(store));
  }
}

// ---- photos ----

std::vector<PhotoUpload> photosToPush(const MotorStore& store, const SyncState& state) {
  std::vector<PhotoUpload> out;
  for (const Vehicle& v : store.vehicles()) {
    const size_t n = std::min(v.photos.size(), v.photoUids.size());
    for (size_t i = 0; i < n; ++i)
      if (!state.prints.contains(syncKey(kPhotoKind, v.photoUids[i]))) out.push_back({v.uid, v.photoUids[i], i});
  }
  return out;
}

std::optional<std::string> photoUploadBody(const MotorStore& store, const PhotoUpload& upload) {
  for (const Vehicle& v : store.vehicles()) {
    if (v.uid != upload.vehicleUid) continue;
    const size_t n = std::min(v.photos.size(), v.photoUids.size());
    for (size_t i = 0; i < n; ++i)
      if (v.photoUids[i] == upload.photoUid) return photoUploadWire(v.uid, upload.photoUid, v.photos[i].view(), i);
  }
  return std::nullopt;
}

void recordPhotoUpload(SyncState& state, std::string_view photoUid) {
  state.prints.set(syncKey(kPhotoKind, photoUid), "p");
}

void completeSync(SyncState& state, const SyncAnswer& answer, const LocalDateTime& now) {
  if (answer.cursor) state.cursor = *answer.cursor;
  state.lastSyncAt = now;
}

}  // namespace motors
