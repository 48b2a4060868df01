// Backup restore on any text: never a crash, and a refused restore leaves
// the store exactly as it was; an accepted one can be exported and restored
// again to the same document.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "core/prefs/memory_preferences.h"
#include "core/store/motor_store.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace motors;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto prefs = std::make_shared<MemoryPreferences>();
  prefs->setString(kStoreKey, R"({"vehicles":[{"id":1,"uid":"a1","make":"Kept"}],"profile":{"shopName":"Shop"}})");
  MotorStore store;
  store.init(prefs);
  const std::string before = store.toJson();
  RestoreResult r = store.restoreBackup(text);
  if (!r.ok()) {
    check(store.toJson() == before);
    return 0;
  }
  // What was taken goes out and comes back the same, and loads at start.
  const std::string taken = store.toJson();
  MotorStore again;
  again.init(std::make_shared<MemoryPreferences>());
  check(again.restoreBackup(store.exportBackup()).ok());
  check(again.toJson() == taken);
  auto stored = std::make_shared<MemoryPreferences>();
  stored->setString(kStoreKey, taken);
  MotorStore reloaded;
  reloaded.init(stored);
  check(reloaded.problemText().empty());
  return 0;
}
