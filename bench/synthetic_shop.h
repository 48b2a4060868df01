#pragma once

#include <memory>
#include <string>

#include "core/prefs/preferences.h"
#include "core/store/motor_store.h"

namespace motors::bench {

// S: 300 vehicles, 300 sales, 2,000 job cards, 6,000 job lines, 500 parts,
// 20,000 part movements, 1,500 expenses, 1,000 customer vehicles, 3,000
// reminders, no photos. L: S plus 8 photos of 250 KB on every vehicle.
// S8 ("8S") and S32 ("32S"): eight and 32 times every list of S, no photos.
enum class ShopSize { S, L, S8, S32 };

inline const char* shopName(ShopSize size) {
  switch (size) {
    case ShopSize::S: return "S";
    case ShopSize::L: return "L";
    case ShopSize::S8: return "8S";
    case ShopSize::S32: return "32S";
  }
  return "?";
}

// The stored document of the synthetic shop; the same text on every call.
const std::string& shopDocument(ShopSize size);
// The same text made afresh and not kept (for measuring memory without it).
std::string buildShopDocument(ShopSize size);

// A store loaded with the synthetic shop, on prefs (an in-memory store when null).
void loadShop(MotorStore& store, ShopSize size, std::shared_ptr<Preferences> prefs = nullptr);

// The day the synthetic shop's dates are spread around.
inline const LocalDateTime kShopNow = LocalDateTime::fromParts(2025, 6, 15, 10, 30);

// Shop S loaded once into an in-memory store, shared by a benchmark program.
MotorStore& sharedShopS();
// The same for any size.
MotorStore& sharedShop(ShopSize size);

// The process's resident and peak resident memory in bytes (Linux).
size_t residentBytes();
size_t peakResidentBytes();
// Lets the next peakResidentBytes() count from the current resident size.
void resetPeakResident();

// A fresh temporary folder under /tmp, removed by the caller with removeTree.
std::string makeTempDir(const std::string& tag);
void removeTree(const std::string& dir);

}  // namespace motors::bench
