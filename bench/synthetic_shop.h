#pragma once

#include <memory>
#include <string>

#include "core/prefs/preferences.h"
#include "core/store/motor_store.h"

namespace motors::bench {

// S: 300 vehicles, 300 sales, 2,000 job cards, 6,000 job lines, 500 parts,
// 20,000 part movements, 1,500 expenses, 1,000 customer vehicles, 3,000
// reminders, no photos. L: S plus 8 photos of 250 KB on every vehicle.
enum class ShopSize { S, L };

// The stored document of the synthetic shop; the same text on every call.
const std::string& shopDocument(ShopSize size);

// A store loaded with the synthetic shop, on prefs (an in-memory store when null).
void loadShop(MotorStore& store, ShopSize size, std::shared_ptr<Preferences> prefs = nullptr);

// The day the synthetic shop's dates are spread around.
inline const LocalDateTime kShopNow = LocalDateTime::fromParts(2025, 6, 15, 10, 30);

// Shop S loaded once into an in-memory store, shared by a benchmark program.
MotorStore& sharedShopS();

// A fresh temporary folder under /tmp, removed by the caller with removeTree.
std::string makeTempDir(const std::string& tag);
void removeTree(const std::string& dir);

}  // namespace motors::bench
