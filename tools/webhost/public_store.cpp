// The online showroom's side of the store: what the public pages list, and the enquiries,
// bookings, part orders and appointments customers send from them.
#include "host_store.h"

#include "host_crypto.h"
#include "host_dates.h"

#include <climits>
#include <tuple>
#include <unordered_map>

namespace webhost {
namespace {

// An absent member and a JSON null both give nullptr, so every reader below treats the two alike.
const Json* present(const Json& object, const char* key) {
  auto it = object.find(key);
  return it == object.end() || it->is_null() ? nullptr : &*it;
}

// A record field as the app reads an amount: a number, or a text that holds one.
double amount(const Json& object, const char* key) {
  // Text is parsed with std::stod, which reads a leading number, so "250000" and "250000 rs" both
  // give 250000. Text it cannot parse, and values that are neither numbers nor text, give 0.
  const Json* v = present(object, key);
  if (!v) return 0;
  if (v->is_number()) return v->get<double>();
  if (v->is_string()) {
    try {
      return std::stod(v->get<std::string>());
    } catch (const std::exception&) {
    }
  }
  return 0;
}

std::string text(const Json& object, const char* key) {
  const Json* v = present(object, key);
  if (!v) return "";
  // Values that are not text are written out as JSON, so a numeric year or model number still
  // shows.
  return v->is_string() ? v->get<std::string>() : dumpJson(*v);
}

std::string vehicleTitle(const Json& v) {
  // The parts that are present are joined by single spaces in the order year, make, model,
  // variant; a body with none of them gives "Vehicle".
  std::string title;
  for (const char* key : {"year", "make", "model", "variant"}) {
    std::string part = text(v, key);
    if (part.empty()) continue;
    if (!title.empty()) title += ' ';
    title += part;
  }
  return title.empty() ? "Vehicle" : title;
}

// An outcome that carries only a refusal status, 404 or 409 here, with no profile and no item
// details.
PublicOutcome refused(int status) {
  PublicOutcome out;
  out.status = status;
  return out;
}

// An empty optional text is stored as JSON null rather than "".
Json textOrNull(const std::string& s) { return s.empty() ? Json(nullptr) : Json(s); }

}  // namespace

std::optional<std::int64_t> HostStore::showroomVersion(const std::string& slug) {
  std::lock_guard lock(mu_);
  Stmt q(db_, "SELECT seq, showroom_on FROM shops WHERE slug = ?");
  // An unknown slug and a showroom that is switched off both give nullopt; otherwise the shop's
  // seq column is returned.
  if (!q.bind(1, slug).step() || q.i64(1) == 0) return std::nullopt;
  return q.i64(0);
}

std::optional<Json> HostStore::showroom(const std::string& slug) {
  std::lock_guard lock(mu_);
  std::int64_t shopId = 0;
  {
    Stmt q(db_, "SELECT id FROM shops WHERE slug = ?");
    if (!q.bind(1, slug).step()) return std::nullopt;
    shopId = q.i64(0);
  }
  Shop shop = loadShop(shopId);
  // To callers, a showroom that is switched off looks the same as a missing shop.
  if (!shop.showroomOn) return std::nullopt;

  // The first photo of each vehicle, by the photos' order and then by arrival: one pass over
  // the shop's photos rather than a search per vehicle.
  struct First {
    std::int64_t order;
    std::int64_t seq;
    std::string uid;
  };
  std::unordered_map<std::string, First> firstPhoto;
  {
    Stmt q(db_,
           "SELECT uid, json_extract(body, '$.vehicle_uid'), json_extract(body, '$.sort_order'), seq "
           "FROM items WHERE shop_id = ? AND kind = 'photo' AND deleted = 0");
    q.bind(1, shopId);
    while (q.step()) {
      // A photo without sort_order takes INT64_MIN, so unordered photos come before every ordered
      // one.
      First f{q.isNull(2) ? INT64_MIN : q.i64(2), q.i64(3), q.text(0)};
      auto [it, added] = firstPhoto.try_emplace(q.text(1), f);
      // Keyed by the photo's vehicle_uid, a later row replaces the kept one when its (order, seq)
      // pair is smaller. For example, (order 1, seq 12) beats (order 2, seq 10), and between two
      // photos of order 1 the lower seq wins.
      if (!added && std::tie(f.order, f.seq) < std::tie(it->second.order, it->second.seq)) it->second = f;
    }
  }

  Json featured = Json::array();
  Json others = Json::array();
  {
    Stmt q(db_, "SELECT uid, body FROM items WHERE shop_id = ? AND kind = 'vehicle' AND deleted = 0 ORDER BY seq");
    q.bind(1, shopId);
    std::string ignored;
    while (q.step()) {
      auto body = parseJsonBody(q.text(1), &ignored);
      // Rows whose body does not parse as an object, is not public, or has no text public_token
      // are left off the page.
      if (!body || !body->is_object() || !truthy(present(*body, "public_on")) ||
          !stringOf(*body, "public_token"))
        continue;
      auto photo = firstPhoto.find(q.text(0));
      (*body)["first_photo"] = photo == firstPhoto.end() ? Json(nullptr) : Json(photo->second.uid);
      (truthy(present(*body, "featured")) ? featured : others).push_back(std::move(*body));
    }
  }
  // Featured vehicles come first and the rest follow, each group keeping seq order.
  for (auto& v : others) featured.push_back(std::move(v));

  Json parts = Json::array();
  {
    Stmt q(db_, "SELECT body FROM items WHERE shop_id = ? AND kind = 'part' AND deleted = 0 ORDER BY seq");
    q.bind(1, shopId);
    std::string ignored;
    while (q.step()) {
      auto body = parseJsonBody(q.text(0), &ignored);
      // Parts need only be public; they have no token check.
      if (body && body->is_object() && truthy(present(*body, "public_on"))) parts.push_back(std::move(*body));
    }
  }
  return Json{{"slug", shop.slug}, {"profile", shop.profile}, {"vehicles", std::move(featured)},
              {"parts", std::move(parts)}};
}

PublicOutcome HostStore::addPublicEnquiry(const PublicEnquiry& e) {
  // The lock and one transaction cover both the lookups and the write. Any refusal returns before
  // commit.
  std::lock_guard lock(mu_);
  Transaction tx(db_);
  PublicOutcome out;
  std::int64_t shopId = 0;
  {
    Stmt q(db_, "SELECT id FROM shops WHERE slug = ?");
    if (!q.bind(1, e.shop).step()) return refused(404);
    shopId = q.i64(0);
  }
  Shop shop = loadShop(shopId);
  if (!shop.showroomOn) return refused(404);
  out.profile = shop.profile;

  std::optional<std::string> vehicleUid, partUid;
  if (!e.vehicleToken.empty()) {
    // The link is looked up within this shop only, so another shop's vehicle token gives 404.
    Stmt q(db_, "SELECT uid FROM links WHERE token = ? AND kind = 'vehicle' AND shop_id = ?");
    if (!q.bind(1, e.vehicleToken).bind(2, shopId).step()) return refused(404);
    std::string uid = q.text(0);
    auto vehicle = loadItem(shopId, "vehicle", uid);
    if (!vehicle || vehicle->deleted || !truthy(present(vehicle->body, "public_on"))) return refused(404);
    // Only a vehicle still for sale can be booked; asking about it stays open.
    std::string status = text(vehicle->body, "status");
    // An empty status counts as available. Any other status refuses a booking with 409, while
    // plain enquiries about the vehicle still go through.
    if (e.kind == "booking" && !(status.empty() || status == "available")) return refused(409);
    vehicleUid = uid;
    // The deposit is read for any vehicle enquiry, but the record stores it only for a booking.
    out.deposit = amount(vehicle->body, "deposit_amount");
    out.what = vehicleTitle(vehicle->body);
  }
  if (!e.partUid.empty()) {
    auto part = loadItem(shopId, "part", e.partUid);
    if (!part || part->deleted || !truthy(present(part->body, "public_on"))) return refused(404);
    partUid = e.partUid;
    // If both a vehicle and a part were given, the part's name replaces the vehicle title.
    out.what = text(part->body, "name");
  }

  std::string uid = randomHex(8);
  // Without a random uid nothing is written, and the throw leaves the transaction uncommitted.
  if (uid.empty()) throw DbError("the secure random source failed");
  // The wire form of an enquiry; the app takes its creation time from the item's "updated_at".
  Json record{{"uid", uid},
              {"vehicle_uid", vehicleUid ? Json(*vehicleUid) : Json(nullptr)},
              {"part_uid", partUid ? Json(*partUid) : Json(nullptr)},
              {"qty", static_cast<double>(e.qty)},
              {"name", e.name},
              {"contact", e.contact},
              {"message", textOrNull(e.message)},
              {"kind", e.kind},
              {"status", "new"},
              {"lead_src", e.leadSrc},
              {"deposit_amount", e.kind == "booking" ? out.deposit : 0.0},
              {"deposit_paid", false},
              {"pay_ref", nullptr}};
  putItem(shop, "enquiry", uid, record, 0);
  // The new item and the shop's seq are saved in the same transaction, so they commit together.
  saveShopSeq(shop);
  tx.commit();
  return out;
}

PublicOutcome HostStore::addPublicAppointment(const PublicAppointment& a) {
  std::lock_guard lock(mu_);
  Transaction tx(db_);
  std::int64_t shopId = 0;
  {
    Stmt q(db_, "SELECT id FROM shops WHERE slug = ?");
    if (!q.bind(1, a.shop).step()) return refused(404);
    shopId = q.i64(0);
  }
  Shop shop = loadShop(shopId);
  if (!shop.showroomOn) return refused(404);
  std::string uid = randomHex(8);
  if (uid.empty()) throw DbError("the secure random source failed");
  // An appointment links no stored vehicle; what the customer typed is kept as vehicle_desc.
  Json record{{"uid", uid},
              {"kind", a.kind},
              {"vehicle_uid", nullptr},
              {"name", a.name},
              {"contact", a.contact},
              {"vehicle_desc", textOrNull(a.vehicle)},
              {"pref_date", a.prefDate},
              {"slot", a.slot},
              {"message", textOrNull(a.message)},
              {"status", "requested"},
              {"assigned_to", nullptr},
              {"lead_src", a.leadSrc},
              {"need", textOrNull(a.need)}};
  putItem(shop, "appointment", uid, record, 0);
  saveShopSeq(shop);
  tx.commit();
  PublicOutcome out;
  out.profile = shop.profile;
  return out;
}

std::optional<std::string> HostStore::mfaAccountName(const std::string& mfaToken) {
  std::lock_guard lock(mu_);
  Stmt q(db_,
         "SELECT u.name FROM mfa_pending p JOIN users u ON u.id = p.user_id "
         "WHERE p.token_hash = ? AND p.expires_at > ?");
  // The token is matched by its SHA-256 hex against pending rows whose expiry is still after now.
  // An expired or unknown token gives nullopt.
  if (!q.bind(1, sha256Hex(mfaToken)).bind(2, clockNow()).step()) return std::nullopt;
  return q.text(0);
}

}  // namespace webhost
