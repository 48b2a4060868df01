#pragma once
// Everything the web host keeps, in one SQLite file: shops, accounts, sessions, pending second
// sign-in steps, and every shop's records, papers and photos by (kind, uid) with a change number.
// Every public member takes the store's lock, so request threads never interleave inside it.

#include "json_input.h"
#include "sqlite_db.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace webhost {

struct HostConfig {
  std::string publicBase;  // "http://127.0.0.1:PORT", filled once the port is bound
  std::int64_t sessionTtlSeconds = 30LL * 24 * 3600;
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
};

enum class MfaOutcome { Accepted, WrongCode, Unknown };

class HostStore {
 public:
  explicit HostStore(const HostConfig& config) : config_(config) {}

  // Opens (and creates) the database; secretKey (32 bytes) seals TOTP seeds at rest.
  void open(const std::string& path, std::string secretKey);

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
  // The shop's profile, its listed vehicles (with their tokens) when the showroom is open.
  std::optional<Json> showroom(const std::string& slug, bool withVehicles);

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

  const HostConfig& config_;
  std::string secretKey_;
  std::mutex mu_;
  Db db_;
};

}  // namespace webhost
