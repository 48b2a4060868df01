// The shop's side of the sync exchange, photos, showroom, reminder settings, SMS and history copy.
#include "host_store.h"

#include "host_crypto.h"
#include "host_dates.h"
#include "registration.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <map>

namespace webhost {
namespace {

// The order the app applies incoming kinds in; answers list kinds the same way.
constexpr std::array<const char*, 18> kSyncOrder = {
    "vehicle", "photo", "sale",        "payment", "paper",   "vendor", "part",    "enquiry", "job",
    "part_move", "job_part", "appointment", "expense", "po", "po_line", "care", "reminder", "trip"};

// The kinds a care SMS may be about; careSms refuses any other "what".
constexpr std::array<const char*, 7> kCareKinds = {"service", "insurance", "puc", "rc",
                                                   "fitness", "permit",    "tax"};
// Paper dates that copyHistory may carry from a shared history into a care record.
constexpr std::array<const char*, 6> kPaperDates = {"insurance_till", "puc_till",    "rc_till",
                                                    "fitness_till",   "permit_till", "tax_till"};

// Includes photo, so entries of "deleted" may name photos even though "changes" may not.
bool knownKind(const std::string& kind) {
  return std::any_of(kSyncOrder.begin(), kSyncOrder.end(), [&](const char* k) { return kind == k; });
}

// Photos arrive through their own upload, never inside "changes".
bool changeKind(const std::string& kind) { return kind != "photo" && knownKind(kind); }

// Keys only the host writes: a device cannot set or forge them.
bool hostKey(const std::string& key) {
  // Incoming keys that match these are skipped when merging a change, so the stored body keeps the
  // values the host wrote.
  return key == "public_token" || key == "share_token" || key == "updated_at" || key == "url";
}

// Accepts a non-negative integer or a decimal string of 1 to 18 characters, else nullopt. With at
// most 18 digits, from_chars stays inside int64 range. "12a", "-3" and 2^63 all give nullopt.
std::optional<std::int64_t> cursorValue(const Json& v) {
  if (v.is_number_unsigned()) {
    auto n = v.get<std::uint64_t>();
    if (n > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
    return static_cast<std::int64_t>(n);
  }
  if (v.is_number_integer()) {
    auto n = v.get<std::int64_t>();
    return n >= 0 ? std::optional(n) : std::nullopt;
  }
  if (!v.is_string()) return std::nullopt;
  const auto& s = v.get_ref<const std::string&>();
  if (s.empty() || s.size() > 18) return std::nullopt;
  std::int64_t n = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
  if (ec != std::errc{} || p != s.data() + s.size() || n < 0) return std::nullopt;
  return n;
}

// `_asInt` of the app for the few numbers the host reads from stored records.
std::optional<std::int64_t> wholeNumber(const Json* v) {
  // Unlike cursorValue, this accepts negatives and strings of any length; a string that overflows
  // int64 fails from_chars and gives nullopt, as do floats, booleans and null.
  if (!v) return std::nullopt;
  if (v->is_number_integer()) return v->get<std::int64_t>();
  if (v->is_string()) {
    const auto& s = v->get_ref<const std::string&>();
    std::int64_t n = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
    if (!s.empty() && ec == std::errc{} && p == s.data() + s.size()) return n;
  }
  return std::nullopt;
}

// Treats a JSON null like a missing key, so callers test a single pointer.
const Json* field(const Json& object, const char* key) {
  auto it = object.find(key);
  return it == object.end() || it->is_null() ? nullptr : &*it;
}

// nullopt for a missing, null or non-string value or one isoDatePart refuses; otherwise
// isoDatePart's result.
std::optional<std::string> dateField(const Json& object, const char* key) {
  const Json* v = field(object, key);
  if (!v || !v->is_string()) return std::nullopt;
  return isoDatePart(v->get_ref<const std::string&>());
}

// JPEG, PNG, GIF, WebP and HEIF/AVIF: what phones and cameras hand to the image picker.
std::optional<std::string> imageType(const std::string& b) {
  // starts compares bytes at offset at and is false when the buffer is too short, so a tiny upload
  // is never read past its end.
  auto starts = [&](std::string_view magic, std::size_t at = 0) {
    return b.size() >= at + magic.size() && std::string_view(b).substr(at, magic.size()) == magic;
  };
  if (starts("\xFF\xD8\xFF")) return "image/jpeg";
  if (starts("\x89PNG\r\n\x1A\n")) return "image/png";
  if (starts("GIF87a") || starts("GIF89a")) return "image/gif";
  if (starts("RIFF") && starts("WEBP", 8)) return "image/webp";
  // The HEIF family is recognised by a box name at offset 4 and a brand at offset 8; brands not
  // listed fall through to nullopt.
  if (starts("ftyp", 4)) {
    if (starts("avif", 8) || starts("avis", 8)) return "image/avif";
    if (starts("heic", 8) || starts("heix", 8) || starts("mif1", 8) || starts("msf1", 8))
      return "image/heic";
  }
  return std::nullopt;
}

}  // namespace

// ---- shop rows and items ----

HostStore::Shop HostStore::loadShop(std::int64_t shopId) {
  // Throws DbError when the shop row is missing, ending whichever request asked for it.
  Stmt q(db_,
         "SELECT id, slug, seq, showroom_on, care_auto, care_before, care_every, profile, "
         "profile_seq, profile_origin FROM shops WHERE id = ?");
  if (!q.bind(1, shopId).step()) throw DbError("missing shop " + std::to_string(shopId));
  Shop shop;
  shop.id = q.i64(0);
  shop.slug = q.text(1);
  shop.seq = q.i64(2);
  shop.showroomOn = q.i64(3) != 0;
  shop.careAuto = q.i64(4) != 0;
  shop.careBefore = q.i64(5);
  shop.careEvery = q.i64(6);
  std::string ignored;
  // A profile column that does not parse becomes an empty object instead of failing the load.
  shop.profile = parseJsonBody(q.text(7), &ignored).value_or(Json::object());
  shop.profileSeq = q.i64(8);
  shop.profileOrigin = q.i64(9);
  return shop;
}

// Writes every mutable shop column, not only seq. putItem and deleteItem bump shop.seq only in
// memory, so this must run before commit or the stored counter falls behind the item seqs.
void HostStore::saveShopSeq(const Shop& shop) {
  Stmt(db_,
       "UPDATE shops SET seq = ?, showroom_on = ?, care_auto = ?, care_before = ?, care_every = ?, "
       "profile = ?, profile_seq = ?, profile_origin = ? WHERE id = ?")
      .bind(1, shop.seq)
      .bind(2, std::int64_t{shop.showroomOn})
      .bind(3, std::int64_t{shop.careAuto})
      .bind(4, shop.careBefore)
      .bind(5, shop.careEvery)
      .bind(6, dumpJson(shop.profile))
      .bind(7, shop.profileSeq)
      .bind(8, shop.profileOrigin)
      .bind(9, shop.id)
      .run();
}

// Both links are built from the configured public base and the shop's slug.
Json HostStore::showroomJson(const Shop& shop) const {
  return Json{{"on", shop.showroomOn},
              {"url", config_.publicBase + "/motors/s/" + shop.slug},
              {"book_url", config_.publicBase + "/motors/book/" + shop.slug}};
}

Json HostStore::careJson(const Shop& shop) const {
  return Json{{"auto", shop.careAuto}, {"before", shop.careBefore}, {"every", shop.careEvery}};
}

// Tombstones are returned with deleted set, leaving each caller to decide what a deleted row
// means; nullopt only when no row exists.
std::optional<HostStore::Item> HostStore::loadItem(std::int64_t shopId, const std::string& kind,
                                                   const std::string& uid) {
  Stmt q(db_, "SELECT body, deleted, seq, origin FROM items WHERE shop_id = ? AND kind = ? AND uid = ?");
  if (!q.bind(1, shopId).bind(2, kind).bind(3, uid).step()) return std::nullopt;
  std::string ignored;
  Item item;
  item.body = parseJsonBody(q.text(0), &ignored).value_or(Json::object());
  item.deleted = q.i64(1) != 0;
  item.seq = q.i64(2);
  item.origin = q.i64(3);
  return item;
}

// Upserts on (shop, kind, uid). Rewriting a tombstone revives it with deleted = 0, and a call
// without photo arguments stores NULL photo columns.
void HostStore::putItem(Shop& shop, const std::string& kind, const std::string& uid,
                        const Json& body, std::int64_t origin, const std::string* photoBytes,
                        const std::string* photoType) {
  Stmt st(db_,
          "INSERT INTO items(shop_id, kind, uid, seq, origin, deleted, updated_at, body, photo, "
          "photo_type) VALUES(?, ?, ?, ?, ?, 0, ?, ?, ?, ?) "
          "ON CONFLICT(shop_id, kind, uid) DO UPDATE SET seq = excluded.seq, "
          "origin = excluded.origin, deleted = 0, updated_at = excluded.updated_at, "
          "body = excluded.body, photo = excluded.photo, photo_type = excluded.photo_type");
  // Pre-increment: with shop.seq at 41 the item gets seq 42 and shop.seq becomes 42, so each write
  // in the shop gets a new, larger seq.
  st.bind(1, shop.id).bind(2, kind).bind(3, uid).bind(4, ++shop.seq).bind(5, origin);
  st.bind(6, nowIsoLocal()).bind(7, dumpJson(body));
  if (photoBytes) st.bindBlob(8, *photoBytes);
  else st.bindNull(8);
  if (photoType) st.bind(9, *photoType);
  else st.bindNull(9);
  st.run();
}

// Returns false without touching the counter when the item is missing or already deleted, so
// repeated deletions neither bump seq nor resend the tombstone.
bool HostStore::deleteItem(Shop& shop, const std::string& kind, const std::string& uid,
                           std::int64_t origin) {
  auto existing = loadItem(shop.id, kind, uid);
  if (!existing || existing->deleted) return false;
  // The body stays with the tombstone, so a record that comes back keeps its public link.
  Stmt(db_,
       "UPDATE items SET deleted = 1, seq = ?, origin = ?, updated_at = ?, photo = NULL, "
       "photo_type = NULL WHERE shop_id = ? AND kind = ? AND uid = ?")
      .bind(1, ++shop.seq)
      .bind(2, origin)
      .bind(3, nowIsoLocal())
      .bind(4, shop.id)
      .bind(5, kind)
      .bind(6, uid)
      .run();
  return true;
}

// An empty result from randomHex is treated as a failed random source and thrown, so no empty
// token is written to links.
std::string HostStore::newLinkToken(std::int64_t shopId, const std::string& kind,
                                    const std::string& uid) {
  std::string token = randomHex(16);
  if (token.empty()) throw DbError("the secure random source failed");
  Stmt(db_, "INSERT INTO links(token, shop_id, kind, uid) VALUES(?, ?, ?, ?)")
      .bind(1, token)
      .bind(2, shopId)
      .bind(3, kind)
      .bind(4, uid)
      .run();
  return token;
}

// ---- the exchange ----

Reply HostStore::exchange(const Session& s, const Json& request) {
  // Any cursor this host did not hand out, whatever its form, starts the device over: refusing
  // it would leave a device that once stored a broken one unable to sync at all.
  std::int64_t since = 0;
  // A missing or null "since" stays 0, which asks for every record.
  if (const Json* v = field(request, "since")) since = cursorValue(*v).value_or(0);

  // Missing or null "changes" and "deleted" point at static empties, which stay valid after the
  // function returns.
  static const Json kNoChanges = Json::object();
  const Json* changes = field(request, "changes");
  if (!changes) changes = &kNoChanges;
  if (!changes->is_object()) return failure(400, "\"changes\" must be an object.");
  // Every change is checked before the lock and transaction are taken, so a bad request is refused
  // with 400 and writes nothing.
  for (const auto& [kind, list] : changes->items()) {
    if (!changeKind(kind)) return failure(400, "Unknown kind in \"changes\": " + kind);
    if (!list.is_array()) return failure(400, "\"changes\" of " + kind + " must be a list.");
    for (const auto& item : list) {
      if (!item.is_object()) return failure(400, "Every change of " + kind + " must be an object.");
      auto uid = stringOf(item, "uid");
      if (!uid || !validUid(*uid)) return failure(400, "A change of " + kind + " has no valid \"uid\".");
    }
  }

  static const Json kNoDeletions = Json::array();
  const Json* deleted = field(request, "deleted");
  if (!deleted) deleted = &kNoDeletions;
  if (!deleted->is_array()) return failure(400, "\"deleted\" must be a list.");
  for (const auto& d : *deleted) {
    auto kind = stringOf(d, "kind");
    auto uid = stringOf(d, "uid");
    // Deletions are checked with knownKind, so they may name photos as well as other kinds.
    if (!kind || !knownKind(*kind) || !uid || !validUid(*uid))
      return failure(400, "Every entry of \"deleted\" needs a known \"kind\" and a valid \"uid\".");
  }

  std::optional<Json> profile;
  if (const Json* p = field(request, "profile")) {
    if (!p->is_object()) return failure(400, "\"profile\" must be an object.");
    Json clean = Json::object();
    // The four display fields are always present in the cleaned profile, with missing or null ones
    // as "", which the merge below stops from overwriting filled values.
    for (const char* key : {"name", "tagline", "phone", "address"}) {
      const Json* v = field(*p, key);
      if (v && !v->is_string()) return failure(400, std::string("\"profile\" ") + key + " must be a text.");
      clean[key] = v ? v->get<std::string>() : std::string();
    }
    // The dealer's UPI ID and authorisation come only from shops that set them.
    for (const char* key : {"upi_id", "auth_cert_no", "auth_valid_till"}) {
      // These keys are copied only when sent, so a device that never sends them leaves the stored
      // values alone.
      const Json* v = field(*p, key);
      if (v && !v->is_string()) return failure(400, std::string("\"profile\" ") + key + " must be a text.");
      if (v) clean[key] = v->get<std::string>();
    }
    profile = std::move(clean);
  }

  // Held until the function returns, serialising the writes and the reply read against every other
  // HostStore method that takes mu_; nothing is kept unless tx.commit() runs.
  std::lock_guard lock(mu_);
  Transaction tx(db_);
  Shop shop = loadShop(s.shopId);
  // Compared at the end to skip saving an unchanged shop row.
  const std::int64_t seqBefore = shop.seq;
  // A cursor from before this database was made: start the device over from the beginning.
  if (since > shop.seq) since = 0;

  // Changes are written in kSyncOrder rather than request order, so seq numbers, and with them the
  // rows other devices receive, follow that order.
  for (const char* kind : kSyncOrder) {
    auto list = changes->find(kind);
    if (list == changes->end()) continue;
    for (const auto& item : *list) {
      // The uid was checked to be a valid string in the validation pass above.
      std::string uid = item["uid"].get<std::string>();
      auto existing = loadItem(shop.id, kind, uid);
      // The incoming change is merged over the stored body, so fields the device left out keep
      // their stored values.
      Json body = existing ? existing->body : Json::object();
      for (const auto& [key, value] : item.items())
        if (!hostKey(key)) body[key] = value;
      // The reply query skips rows whose origin is the session id, so by default the sender does
      // not get its own change back; the branches below set origin 0 to send it back.
      std::int64_t origin = s.id;
      auto hasToken = [&](const char* key) {
        const Json* t = field(body, key);
        return t && t->is_string() && !t->get_ref<const std::string&>().empty();
      };
      // A token the host adds is news to the sender too, so that version is the host's own.
      if (std::string_view(kind) == "vehicle" && truthy(field(body, "public_on")) &&
          !hasToken("public_token")) {
        // A vehicle made public without a token gets one, e.g. public_on true and no public_token
        // adds a links row and returns the body, token included, to the sender.
        body["public_token"] = newLinkToken(shop.id, kind, uid);
        origin = 0;
      } else if (std::string_view(kind) == "job" && !hasToken("share_token")) {
        // A job gets a share token on its first write that lacks one, whether or not it is public.
        body["share_token"] = newLinkToken(shop.id, kind, uid);
        origin = 0;
      } else if (existing && existing->seq > since && existing->origin != s.id &&
                 (hasToken("public_token") || hasToken("share_token"))) {
        // The sender never received the version that brought the host's token (its answer was
        // lost, and this is the resend): this version goes back to it too.
        origin = 0;
      }
      // Each change, even one identical to the stored body, takes a new seq.
      putItem(shop, kind, uid, body, origin);
    }
  }
  // Deletions run after all changes, so a uid both changed and deleted in one exchange ends
  // deleted; deleteItem's false for unknown uids is ignored.
  for (const auto& d : *deleted)
    deleteItem(shop, d["kind"].get<std::string>(), d["uid"].get<std::string>(), s.id);
  if (profile) {
    // An empty field never replaces a filled one: a device that was emptied to
    // take the website's records must not wipe the shop's name for everyone.
    Json merged = shop.profile.is_object() ? shop.profile : Json::object();
    // Example: a stored name "Auto Works" with an incoming "" keeps "Auto Works"; an incoming ""
    // over a missing or empty name is stored as "".
    for (const auto& [key, value] : profile->items()) {
      const Json* old = field(merged, key.c_str());
      const bool oldFilled = old && old->is_string() && !old->get_ref<const std::string&>().empty();
      if (!value.get_ref<const std::string&>().empty() || !oldFilled) merged[key] = value;
    }
    // Only a real difference takes a seq, so resending the same profile does not push it to other
    // devices again.
    if (merged != shop.profile) {
      shop.profile = std::move(merged);
      // profileSeq comes from the same counter as the items, so it can be compared with the cursor
      // below.
      shop.profileSeq = ++shop.seq;
      shop.profileOrigin = s.id;
    }
  }
  // An exchange that changed nothing writes nothing (and waits for no disk).
  if (shop.seq != seqBefore) saveShopSeq(shop);

  // A std::map sorted by kind name; it is reordered by kSyncOrder when the answer is built.
  std::map<std::string, Json> byKind;
  Json deletedOut = Json::array();
  {
    // Rows newer than the cursor and not written by this session, oldest first; tombstones are
    // reported as kind and uid only.
    Stmt q(db_,
           "SELECT kind, uid, deleted, body, updated_at FROM items "
           "WHERE shop_id = ? AND seq > ? AND origin <> ? ORDER BY seq");
    q.bind(1, shop.id).bind(2, since).bind(3, s.id);
    while (q.step()) {
      std::string kind = q.text(0);
      if (q.i64(2) != 0) {
        deletedOut.push_back(Json{{"kind", kind}, {"uid", q.text(1)}});
        continue;
      }
      std::string ignored;
      Json item = parseJsonBody(q.text(3), &ignored).value_or(Json::object());
      // updated_at comes from the row column; hostKey keeps any device-sent value out of the
      // stored body.
      item["updated_at"] = q.text(4);
      auto& list = byKind[kind];
      if (list.is_null()) list = Json::array();
      list.push_back(std::move(item));
    }
  }
  Json records = Json::object();
  // The answer lists kinds in the order the app applies them, matching the order the changes were
  // written in.
  for (const char* kind : kSyncOrder) {
    auto it = byKind.find(kind);
    if (it != byKind.end()) records[kind] = std::move(it->second);
  }

  // The cursor is sent as a string, which cursorValue accepts, e.g. shop.seq 57 is sent as "57"
  // and read back as 57.
  Json answer{{"ok", true},
              {"records", std::move(records)},
              {"deleted", std::move(deletedOut)},
              {"cursor", std::to_string(shop.seq)}};
  // The profile goes out only when another session changed it after the cursor.
  if (shop.profileSeq > since && shop.profileOrigin != s.id) answer["profile"] = shop.profile;
  answer["showroom"] = showroomJson(shop);
  answer["care"] = careJson(shop);
  // The commit comes after the answer is built, so the reply read and the writes share one
  // transaction.
  tx.commit();
  return Reply{200, std::move(answer)};
}

// ---- photos ----

Reply HostStore::uploadPhoto(const Session& s, const Json& request) {
  auto uid = stringOf(request, "uid");
  auto vehicleUid = stringOf(request, "vehicle_uid");
  auto data = stringOf(request, "data");
  if (!uid || !validUid(*uid)) return failure(400, "The photo has no valid \"uid\".");
  if (!vehicleUid || !validUid(*vehicleUid)) return failure(400, "The photo has no valid \"vehicle_uid\".");
  if (!data) return failure(400, "The photo has no \"data\".");
  std::int64_t sortOrder = 0;
  if (const Json* v = field(request, "sort_order")) {
    if (!v->is_number_integer()) return failure(400, "\"sort_order\" must be a whole number.");
    sortOrder = v->get<std::int64_t>();
  }
  const std::string tooBig =
      "The photo is larger than " + std::to_string(config_.maxPhotoBytes / (1024 * 1024)) + " MB.";
  // A rough bound checked before decoding, so an oversized upload is refused without decoding it.
  // Each 4 Base64 characters give at most 3 bytes, plus 3 for rounding. For example, with
  // maxPhotoBytes 3,000,000, data of 4,000,008 characters gives 3,000,006, which is over
  // 3,000,003, so it is refused.
  if (data->size() / 4 * 3 > config_.maxPhotoBytes + 3) return failure(413, tooBig);
  auto bytes = base64Decode(*data);
  if (!bytes) return failure(400, "The photo is not valid Base64.");
  // The exact limit, applied to the decoded size.
  if (bytes->size() > config_.maxPhotoBytes) return failure(413, tooBig);
  // The stored content type comes from the bytes themselves; the request carries none.
  auto type = imageType(*bytes);
  if (!type) return failure(415, "The photo is not a JPEG, PNG, GIF, WebP, HEIC or AVIF image.");

  std::lock_guard lock(mu_);
  Transaction tx(db_);
  Shop shop = loadShop(s.shopId);
  auto vehicle = loadItem(shop.id, "vehicle", *vehicleUid);
  // The vehicle is read under the lock and in the transaction, so a vehicle that is missing or
  // deleted at this point gets no photo.
  if (!vehicle || vehicle->deleted) return failure(404, "Unknown vehicle.");
  std::string url = "/api/v1/motors/photo/" + *uid;
  Json body{{"uid", *uid}, {"vehicle_uid", *vehicleUid}, {"url", url}, {"sort_order", sortOrder}};
  // The uploader's session is the origin, so its own next exchange skips this row while other
  // devices receive it.
  putItem(shop, "photo", *uid, body, s.id, &*bytes, &*type);
  saveShopSeq(shop);
  tx.commit();
  return Reply{200, Json{{"ok", true}, {"uid", *uid}, {"url", url}}};
}

// Deleted photos and rows whose bytes are NULL are not served.
std::optional<StoredPhoto> HostStore::photo(std::int64_t shopId, const std::string& uid) {
  std::lock_guard lock(mu_);
  Stmt q(db_,
         "SELECT photo, photo_type FROM items "
         "WHERE shop_id = ? AND kind = 'photo' AND uid = ? AND deleted = 0 AND photo IS NOT NULL");
  if (!q.bind(1, shopId).bind(2, uid).step()) return std::nullopt;
  return StoredPhoto{q.text(0), q.text(1)};
}

// ---- showroom and reminder settings ----

Reply HostStore::setShowroom(const Session& s, const Json& request) {
  // No seq is taken for this change; exchange reports the showroom state in every answer anyway.
  const Json* on = field(request, "on");
  if (!on || !on->is_boolean()) return failure(400, "\"on\" must be true or false.");
  std::lock_guard lock(mu_);
  Transaction tx(db_);
  Shop shop = loadShop(s.shopId);
  shop.showroomOn = on->get<bool>();
  saveShopSeq(shop);
  tx.commit();
  return Reply{200, Json{{"ok", true}, {"showroom", showroomJson(shop)}}};
}

Reply HostStore::saveCareSettings(const Session& s, const Json& request) {
  const Json* autoOn = field(request, "auto");
  const Json* before = field(request, "before");
  const Json* every = field(request, "every");
  if (!autoOn || !autoOn->is_boolean()) return failure(400, "\"auto\" must be true or false.");
  // Accepts whole numbers from lo to 365, so before may be 0 but every must be at least 1, e.g.
  // every = 0 is refused.
  auto days = [](const Json* v, std::int64_t lo) -> std::optional<std::int64_t> {
    if (!v || !v->is_number_integer()) return std::nullopt;
    auto n = v->get<std::int64_t>();
    return n >= lo && n <= 365 ? std::optional(n) : std::nullopt;
  };
  auto b = days(before, 0);
  auto e = days(every, 1);
  if (!b) return failure(400, "\"before\" must be a whole number of days from 0 to 365.");
  if (!e) return failure(400, "\"every\" must be a whole number of days from 1 to 365.");
  std::lock_guard lock(mu_);
  Transaction tx(db_);
  Shop shop = loadShop(s.shopId);
  shop.careAuto = autoOn->get<bool>();
  shop.careBefore = *b;
  shop.careEvery = *e;
  saveShopSeq(shop);
  tx.commit();
  return Reply{200, Json{{"ok", true}, {"care", careJson(shop)}}};
}

// ---- care SMS ----

Reply HostStore::careSms(const Session& s, const Json& request) {
  auto careUid = stringOf(request, "care_uid");
  auto what = stringOf(request, "what");
  auto dueText = stringOf(request, "due");
  if (!careUid || !validUid(*careUid)) return failure(400, "The SMS needs the customer vehicle's \"care_uid\".");
  if (!what || std::none_of(kCareKinds.begin(), kCareKinds.end(),
                            [&](const char* k) { return *what == k; }))
    return failure(400, "\"what\" must be one of service, insurance, puc, rc, fitness, permit, tax.");
  // A missing "due" and one isoDatePart refuses both end in the same 400.
  auto due = dueText ? isoDatePart(*dueText) : std::nullopt;
  if (!due) return failure(400, "\"due\" must be a date (YYYY-MM-DD).");

  std::lock_guard lock(mu_);
  Transaction tx(db_);
  Shop shop = loadShop(s.shopId);
  auto care = loadItem(shop.id, "care", *careUid);
  if (!care || care->deleted) return failure(404, "Unknown customer vehicle.");
  auto contact = stringOf(care->body, "contact");
  // The contact must contain a character other than space or tab.
  if (!contact || contact->find_first_not_of(" \t") == std::string::npos)
    return failure(400, "This customer vehicle has no phone number.");
  std::string uid = randomHex(8);
  if (uid.empty()) throw DbError("the secure random source failed");
  // The Outbox entry is the reminder itself: it reaches every device, the sender's included.
  Json reminder{{"uid", uid},           {"care_uid", *careUid}, {"what", *what},
                {"due_date", *due},     {"channel", "sms"},     {"status", "queued"},
                {"on_date", todayIso()}, {"note", nullptr}};
  // putItem bumps the counter, and saveShopSeq below stores it.
  putItem(shop, "reminder", uid, reminder, 0);
  saveShopSeq(shop);
  tx.commit();
  return Reply{200, Json{{"ok", true}, {"status", "queued"}}};
}

// ---- history copy ----

Reply HostStore::copyHistory(const Session& s, const std::string& reg, const Json& history) {
  // Nothing is read or written unless the history's "shared" is truthy.
  if (!truthy(field(history, "shared")))
    return failure(403, "The owner has not shared this vehicle with you.");

  // The latest-dated entry that is not a purchase gives the last service and its km. For example,
  // services on 2023-09-02 at 41250 and 2024-10-19 at 52800 give 2024-10-19 and 52800.
  std::optional<std::string> lastService;
  std::optional<std::int64_t> lastKm;
  if (const Json* timeline = field(history, "timeline"); timeline && timeline->is_array()) {
    for (const auto& entry : *timeline) {
      if (!entry.is_object() || stringOf(entry, "kind").value_or("") == "purchase") continue;
      auto date = dateField(entry, "date");
      // Only a strictly later date replaces the pick, so the first of two same-day entries wins,
      // and its km, even if null, replaces the earlier km.
      if (!date || (lastService && *date <= *lastService)) continue;
      lastService = date;
      lastKm = wholeNumber(field(entry, "km"));
    }
  }
  static const Json kNoPapers = Json::object();
  const Json* papers = field(history, "papers");
  // Missing or non-object papers act as no papers, so the loop below finds no shared dates.
  if (!papers || !papers->is_object()) papers = &kNoPapers;

  std::lock_guard lock(mu_);
  Transaction tx(db_);
  Shop shop = loadShop(s.shopId);
  std::vector<std::pair<std::string, Json>> cares;
  {
    Stmt q(db_, "SELECT uid, body FROM items WHERE shop_id = ? AND kind = 'care' AND deleted = 0 ORDER BY seq");
    q.bind(1, shop.id);
    std::string ignored;
    while (q.step()) {
      auto body = parseJsonBody(q.text(1), &ignored);
      // Matching uses normReg on both sides; every care record with that registration is updated,
      // not just the first.
      if (body && body->is_object() && normReg(stringOf(*body, "reg_no").value_or("")) == normReg(reg))
        cares.emplace_back(q.text(0), std::move(*body));
    }
  }
  // Returns before any write, so the transaction is never committed.
  if (cares.empty()) return failure(404, "No customer vehicle with this registration number.");

  int updated = 0;
  for (auto& [uid, care] : cares) {
    bool changed = false;
    auto current = dateField(care, "last_service_date");
    // Only a later service moves the schedule: the shop's own newer entry is never undone.
    if (lastService && (!current || *current < *lastService)) {
      care["last_service_date"] = *lastService;
      if (lastKm) care["last_service_km"] = *lastKm;
      // Defaults of 6 months and 5000 km apply when the fields are missing or not whole numbers;
      // months outside 1 to 1200 leave next_service_date unchanged.
      std::int64_t months = wholeNumber(field(care, "service_every_months")).value_or(6);
      std::int64_t everyKm = wholeNumber(field(care, "service_every_km")).value_or(5000);
      if (months > 0 && months <= 1200)
        care["next_service_date"] = addMonthsIso(*lastService, static_cast<int>(months));
      // Uses the stored last_service_km, which keeps its old value when the history gave no km;
      // e.g. 52800 plus 5000 gives 57800.
      if (auto km = wholeNumber(field(care, "last_service_km")); km && everyKm > 0)
        care["next_service_km"] = *km + everyKm;
      changed = true;
    }
    for (const char* key : kPaperDates) {
      auto shared = dateField(*papers, key);
      auto mine = dateField(care, key);
      // Dates are compared as strings, which only moves a paper to a later YYYY-MM-DD date.
      if (shared && (!mine || *mine < *shared)) {
        care[key] = *shared;
        changed = true;
      }
    }
    if (!changed) continue;
    // Origin 0 sends the updated record back to every device, the caller's included.
    putItem(shop, "care", uid, care, 0);
    ++updated;
  }
  // Runs even when nothing was updated; the seq is then unchanged.
  saveShopSeq(shop);
  tx.commit();
  return Reply{200, Json{{"ok", true}, {"updated", updated}}};
}

// ---- public pages ----

std::optional<PublicItem> HostStore::publicItem(const std::string& token, const char* kind) {
  // Takes no lock itself: publicVehicle, sharedJob and publicPhoto call it while holding mu_.
  std::int64_t shopId = 0;
  std::string uid;
  {
    Stmt q(db_, "SELECT shop_id, uid FROM links WHERE token = ? AND kind = ?");
    // The token is looked up together with the kind, so a job token never opens a vehicle page.
    if (!q.bind(1, token).bind(2, kind).step()) return std::nullopt;
    shopId = q.i64(0);
    uid = q.text(1);
  }
  auto item = loadItem(shopId, kind, uid);
  if (!item || item->deleted) return std::nullopt;
  Shop shop = loadShop(shopId);
  // A vehicle page also needs the showroom switched on and public_on set on the vehicle; a job
  // only needs to exist and not be deleted.
  if (std::string_view(kind) == "vehicle" &&
      (!shop.showroomOn || !truthy(field(item->body, "public_on"))))
    return std::nullopt;
  PublicItem page{std::move(item->body), shop.profile, token, {}, shop.slug};
  if (std::string_view(kind) == "vehicle") {
    // Photos are listed by their sort_order, with seq breaking ties.
    Stmt q(db_,
           "SELECT uid FROM items WHERE shop_id = ? AND kind = 'photo' AND deleted = 0 "
           "AND json_extract(body, '$.vehicle_uid') = ? "
           "ORDER BY json_extract(body, '$.sort_order'), seq");
    q.bind(1, shopId).bind(2, uid);
    while (q.step()) page.photoUids.push_back(q.text(0));
  }
  return page;
}

std::optional<PublicItem> HostStore::publicVehicle(const std::string& token) {
  std::lock_guard lock(mu_);
  return publicItem(token, "vehicle");
}

std::optional<PublicItem> HostStore::sharedJob(const std::string& token) {
  std::lock_guard lock(mu_);
  return publicItem(token, "job");
}

std::optional<StoredPhoto> HostStore::publicPhoto(const std::string& vehicleToken,
                                                  const std::string& photoUid) {
  std::lock_guard lock(mu_);
  std::int64_t shopId = 0;
  {
    Stmt q(db_, "SELECT shop_id FROM links WHERE token = ? AND kind = 'vehicle'");
    if (!q.bind(1, vehicleToken).step()) return std::nullopt;
    shopId = q.i64(0);
  }
  // Goes through publicItem, so a photo is served only while its vehicle page itself is visible.
  auto vehicle = publicItem(vehicleToken, "vehicle");
  if (!vehicle) return std::nullopt;
  auto photo = loadItem(shopId, "photo", photoUid);
  // The photo must belong to the vehicle behind this token, not just to the same shop.
  if (!photo || photo->deleted ||
      stringOf(photo->body, "vehicle_uid") != stringOf(vehicle->item, "uid"))
    return std::nullopt;
  Stmt q(db_, "SELECT photo, photo_type FROM items WHERE shop_id = ? AND kind = 'photo' AND uid = ?");
  // A photo row without bytes gives nullopt like a missing one.
  if (!q.bind(1, shopId).bind(2, photoUid).step() || q.isNull(0)) return std::nullopt;
  return StoredPhoto{q.text(0), q.text(1)};
}

}  // namespace webhost
