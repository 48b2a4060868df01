/*
 * Reads SyncState from four preference strings and writes it back; a missing key leaves its field
 * at the default.
 */
#include "core/sync/sync_state.h"

#include "core/prefs/preferences.h"

namespace motors {

SyncState SyncState::load(const Preferences& prefs) {
  SyncState s;
  if (auto text = prefs.getString(kSyncPrintsKey)) s.prints = SyncPrints::fromJson(*text);
  s.cursor = prefs.getString(kSyncCursorKey);
  s.profilePrint = prefs.getString(kSyncProfileKey).value_or(std::string());
  if (auto at = prefs.getString(kSyncAtKey)) s.lastSyncAt = parseIso(*at);
  return s;
}

bool SyncState::persist(Preferences& prefs) const {
  bool ok = prefs.setString(kSyncPrintsKey, prints.toJson());
  // setString comes before "&& ok", so each later write still runs after an earlier one has
  // failed.
  if (cursor) ok = prefs.setString(kSyncCursorKey, *cursor) && ok;
  ok = prefs.setString(kSyncProfileKey, profilePrint) && ok;
  if (lastSyncAt) ok = prefs.setString(kSyncAtKey, lastSyncAt->isoString()) && ok;
  return ok;
}

// The preferences are left untouched.
void SyncState::reset() {
  prints.clear();
  cursor.reset();
  profilePrint.clear();
  lastSyncAt.reset();
}

}  // namespace motors
