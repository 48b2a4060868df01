#pragma once

#include <optional>
#include <string>

#include "core/sync/sync_prints.h"
#include "core/time/local_date_time.h"

namespace motors {

class Preferences;

inline constexpr const char* kSyncPrintsKey = "motors_sync_prints";
inline constexpr const char* kSyncCursorKey = "motors_sync_cursor";
inline constexpr const char* kSyncProfileKey = "motors_sync_profile";
inline constexpr const char* kSyncAtKey = "motors_sync_at";

// What the app remembers of the website between exchanges.
struct SyncState {
  SyncPrints prints;
  std::optional<std::string> cursor;       // absent until the first exchange completes
  std::string profilePrint;                // fingerprint of the profile last exchanged
  std::optional<LocalDateTime> lastSyncAt;  // end of the last successful exchange

  // Reads the four keys. A value that cannot be read counts as never
  // written: prints that are not a JSON object start empty, a time that
  // does not parse is absent.
  static SyncState load(const Preferences& prefs);
  // Writes prints, the cursor (when held), the profile print and the time,
  // in that order; true when every write was confirmed.
  bool persist(Preferences& prefs) const;
  // Forgets everything (signing out); the keys are the caller's to remove.
  void reset();
};

}  // namespace motors
