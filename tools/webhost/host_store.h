#pragma once
// Everything the web host keeps, in one SQLite file: shops, accounts, sessions, pending second
// sign-in steps, and every shop's records, papers and photos by (kind, uid) with a change number.
// Every public member takes the store's lock, so request threads never interleave inside it.

#include "json_input.h"
#include "sqlite_db.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace webhost {

struct HostConfig {
  std::string publicBase;  // "http://127.0.0.1:PORT", filled once the port is bound
  std::int64_t sessionTtlSeconds = 30LL * 24 * 3600;
  // Seconds since 1970 for sessions and sign-in steps; empty: the system's clock.
  // Tests put in their own so nothing waits for a session to run out.
  std::function<std::int64_t()> clock;
  std::size_t maxPhotoBytes = 10u * 1024 * 1024;
};

// An answer: HTTP status and the JSON object sent back.
struct Reply {
  int status = 200;
  Json body;
};
Reply failure(int status, const std::string& message);

struct Account {
  std::int64_t userId = 0;
  std::string passwordHash;
  bool hasTotp = false;
};

// A signed-in device: its session id is what keeps its own changes from being echoed to it.
struct Session {
  std::int64_t id = 0;
  std::int64_t userId = 0;
  std::int64_t shopId = 0;
};

struct StoredPhoto {
  std::string bytes;
  std::string type;
};

// What a public page shows: the item itself and the shop it belongs to.
struct PublicItem {
  Json item;
  Json profile;
  std::string token;
  std::vector<std::string> photoUids;  // vehicles only, in their order
  std::string shopSlug;
};

enum class MfaOutcome { Accepted, WrongCode, Unknown };

// An enquiry, a vehicle booking or a part order sent from the online showroom, already checked
// for shape; the store checks what it refers to.
struct PublicEnquiry {
  std::string shop;  // the showroom's slug
  std::string kind;  // "enquiry", "booking" or "part_order"
  std::string vehicleToken;
  std::string partUid;
  std::string name;
  std::string contact;
  std::string message;
  std::int64_t qty = 1;
  std::string leadSrc;
};

// A service, test drive, inspection or showroom visit booked online.
struct PublicAppointment {
  std::string shop;
  std::string kind;
  std::string name;
  std::string contact;
  std::string vehicle;
  std::string need;
  std::string prefDate;
  std::string slot;
  std::string message;
  std::string leadSrc;
};

// How a public request ended: status 200, or 404 for anything not offered in an open showroom.
struct PublicOutcome {
  int status = 200;
  Json profile;           // the shop's, for the thank-you page
  double deposit = 0;     // of a booked vehicle
  std::string what;       // the vehicle's or part's title
};

class HostStore {
 public:
  explicit HostStore(const HostConfig& config) : config_(config) {}

  // Opens (and creates) the database; secretKey (32 bytes) seals TOTP seeds at rest.
  void open(const std::string& path, std::string secretKey);

  // The database answers a query (for a health check).
  bool reachable();

  // ---- accounts ----
  // "" on success, else the reason.
  std::string addUser(const std::string& name, const std::string& password,
                      const std::string& shopName, const std::optional<std::string>& totpSecret);
  std::optional<Account> account(const std::string& name);
  // A new session token (only its hash is kept).
  std::string startSession(std::int64_t userId);
  std::string startMfa(std::int64_t userId);
  MfaOutcome finishMfa(const std::string& mfaToken, const std::string& code, std::int64_t* userId);
  std::optional<Session> session(const std::string& token);
  void endSession(const std::string& token);
  // {"username", "shop"} of a user.
  Json userJson(std::int64_t userId);

  // ---- shop data ----
  Reply exchange(const Session& s, const Json& request);
  Reply uploadPhoto(const Session& s, const Json& request);
  std::optional<StoredPhoto> photo(std::int64_t shopId, const std::string& uid);
  Reply setShowroom(const Session& s, const Json& request);
  Reply saveCareSettings(const Session& s, const Json& request);
  Reply careSms(const Session& s, const Json& request);
  // Copies service and paper dates of a shared history into the shop's customer vehicles.
  Reply copyHistory(const Session& s, const std::string& reg, const Json& history);

  // ---- public pages ----
  std::optional<PublicItem> publicVehicle(const std::string& token);
  std::optional<PublicItem> sharedJob(const std::string& token);
  std::optional<StoredPhoto> publicPhoto(const std::string& vehicleToken, const std::string& photoUid);
  // An open showroom: {"slug", "profile", "vehicles": [vehicle + "first_photo"], "parts": [...]}.
  std::optional<Json> showroom(const std::string& slug);
  // The shop's change number while its showroom is open (a page made at this number is still
  // right), else nullopt.
  std::optional<std::int64_t> showroomVersion(const std::string& slug);
  // Records what a customer sent as an item of the host's own, so every device receives it.
  PublicOutcome addPublicEnquiry(const PublicEnquiry& e);
  PublicOutcome addPublicAppointment(const PublicAppointment& a);
  // The user name of a pending second step, so its failures count against the account.
  std::optional<std::string> mfaAccountName(const std::string& mfaToken);

 private:
  struct Shop {
    std::int64_t id = 0;
    std::string slug;
    std::int64_t seq = 0;
    bool showroomOn = false;
    bool careAuto = false;
    std::int64_t careBefore = 15;
    std::int64_t careEvery = 7;
    Json profile;
    std::int64_t profileSeq = 0;
    std::int64_t profileOrigin = 0;
  };
  struct Item {
    Json body;
    bool deleted = false;
    std::int64_t seq = 0;
    std::int64_t origin = 0;
  };

  void createSchema();
  Shop loadShop(std::int64_t shopId);
  void saveShopSeq(const Shop& shop);
  Json showroomJson(const Shop& shop) const;
  Json careJson(const Shop& shop) const;
  std::optional<Item> loadItem(std::int64_t shopId, const std::string& kind, const std::string& uid);
  // Stores one version of an item under the shop's next change number; origin 0 is the host itself.
  void putItem(Shop& shop, const std::string& kind, const std::string& uid, const Json& body,
               std::int64_t origin, const std::string* photoBytes = nullptr,
               const std::string* photoType = nullptr);
  bool deleteItem(Shop& shop, const std::string& kind, const std::string& uid, std::int64_t origin);
  std::string newLinkToken(std::int64_t shopId, const std::string& kind, const std::string& uid);
  std::optional<PublicItem> publicItem(const std::string& token, const char* kind);

  std::int64_t clockNow() const;

  const HostConfig& config_;
  std::string secretKey_;
  std::mutex mu_;
  Db db_;
};

}  // namespace webhost
