// A sync answer of any text, read and merged as the client does: never a
// crash; a refused answer changes nothing, and after an accepted one the
// next request still nests no deeper than the website takes and the store
// still loads at start.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "core/json/json_value.h"
#include "core/prefs/memory_preferences.h"
#include "core/store/motor_store.h"
#include "core/sync/sync_exchange.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

const char* kShop = R"({"vehicles":[{"id":1,"uid":"v1","make":"Tata","papers":[{"uid":"p1","item":"RC"}],)"
                    R"("photos":["AAAA"],"photo_uids":["ph1"]}],"sales":[{"id":1,"uid":"s1","vehicle_id":1}],)"
                    R"("vendors":[{"id":1,"uid":"n1","name":"Bosch"}],"parts":[{"id":1,"uid":"pt1","vendor_id":1}],)"
                    R"("cares":[{"id":1,"uid":"c1","vehicle_id":1}],"reminders":[{"id":1,"uid":"r1","care_id":1}]})";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace motors;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto prefs = std::make_shared<MemoryPreferences>();
  prefs->setString(kStoreKey, kShop);
  MotorStore store;
  store.init(prefs);
  SyncState state;
  state.cursor = "5";
  WireCache cache;
  prepareSync(store, state, false);
  (void)buildSyncRequest(store, state, cache);

  JsonParseResult parsed = parseJson(text);
  if (!parsed.value) return 0;
  const std::string before = store.toJson();
  std::optional<SyncAnswer> answer = readSyncAnswer(std::move(*parsed.value));
  if (!answer) {
    check(store.toJson() == before && state.cursor == "5");
    return 0;
  }
  for (const PhotoDownload& d : applySyncRecords(store, *answer))
    store.syncAttachPhoto(d.vehicleUid, d.photoUid, "AAAA");
  finishSyncAnswer(store, state, cache, *answer);
  completeSync(state, *answer, LocalDateTime::fromParts(2025, 1, 31));

  prepareSync(store, state, false);
  JsonParseResult next = parseJson(buildSyncRequest(store, state, cache).body);
  check(next.value && jsonDepth(*next.value) <= kMaxJsonDepth);
  auto stored = std::make_shared<MemoryPreferences>();
  stored->setString(kStoreKey, store.toJson());
  MotorStore reloaded;
  reloaded.init(stored);
  check(reloaded.problemText().empty());
  return 0;
}
