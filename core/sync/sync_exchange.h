#pragma once

// One exchange with the website, as steps around the client's requests:
//
//   prepareSync(store, state, replaceLocal);
//   SyncRequest req = buildSyncRequest(store, state, cache);
//   ... POST req.body to /api/v1/motors/sync; on failure stop here ...
//   recordSent(state, req);
//   auto answer = readSyncAnswer(decoded);        // nothing applied when absent
//   for (auto& d : applySyncRecords(store, *answer)) {
//     ... GET d.url; on status 200 with a body: store.syncAttachPhoto(d.vehicleUid, d.photoUid, base64)
//   }
//   finishSyncAnswer(store, state, cache, *answer);
//   for (auto& u : photosToPush(store, state)) {
//     ... POST photoUploadBody(store, u) to /api/v1/motors/photo; on success recordPhotoUpload(state, u.photoUid)
//   }
//   completeSync(state, *answer, LocalDateTime::now());
//   state.persist(prefs);
//   store.commitFromSync();
//
// Nothing here does I/O; failures are results, never exceptions.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/json/json_value.h"
#include "core/sync/sync_state.h"
#include "core/sync/wire_cache.h"
#include "core/time/local_date_time.h"

namespace motors {

class MotorStore;

// The start of an exchange. With replaceLocal before the first exchange has
// completed, this phone takes the website's records: the store and prints
// are emptied, in memory only. Then every record, paper and photo gets its uid.
void prepareSync(MotorStore& store, SyncState& state, bool replaceLocal);

struct SyncRequest {
  std::string body;                                       // JSON text of the request
  std::vector<std::pair<std::string, std::string>> sent;  // key → fingerprint of every change sent
  std::vector<std::string> deleted;                       // keys sent as deleted
  std::optional<std::string> profilePrint;                // set when the profile is sent
};

// {"since", "changes", "deleted"[, "profile"]}: every record, paper and the
// profile whose form the website does not hold, and every item it holds
// that this phone no longer has.
SyncRequest buildSyncRequest(const MotorStore& store, SyncState& state, WireCache& cache);

// The website accepted the request: it now holds what was sent and none of
// what was deleted.
void recordSent(SyncState& state, const SyncRequest& request);

// A sync answer whose shape has been checked.
struct SyncAnswer {
  // Items by wire kind in the answer's order; kinds this app does not know are left out.
  std::vector<std::pair<std::string, std::vector<JsonValue>>> records;
  std::vector<std::pair<std::string, std::string>> deleted;  // (kind, uid)
  std::optional<std::string> cursor;                         // absent: keep the one held
  std::optional<JsonValue> profile;                          // objects when present
  std::optional<JsonValue> showroom;
  std::optional<JsonValue> care;

  const std::vector<JsonValue>* itemsOf(std::string_view kind) const;
};

// Checks the decoded answer. Absent, with the reason in error, when it
// cannot be applied whole: "records" not an object, a list of a known kind
// that is not a list of objects, an item without a uid, a uid that is not
// plain (up to 64 letters, digits, "_", "-", ":") or is repeated within its
// kind, a vehicle whose photos or papers have the wrong shape, a paper
// nested too deeply, "deleted" not a list of objects, a "cursor" that is not
// a whole number of 0 or more. Nothing may be applied from such an answer.
std::optional<SyncAnswer> readSyncAnswer(JsonValue answer, std::string* error = nullptr);

// A photo the website holds that this phone has not got.
struct PhotoDownload {
  std::string vehicleUid;
  std::string photoUid;
  std::string url;  // path on the website
};

// Merges the answer's records and papers into the store in sync order (the
// website's value wins for every key it sends) and lists the photos to
// fetch. Does not commit.
std::vector<PhotoDownload> applySyncRecords(MotorStore& store, const SyncAnswer& answer);

// After the photos: applies the answer's deletions, records in prints every
// received item that exists here now (photos only when held), and takes the
// profile. Does not commit.
void finishSyncAnswer(MotorStore& store, SyncState& state, WireCache& cache, const SyncAnswer& answer);

// A photo the website does not hold yet.
struct PhotoUpload {
  std::string vehicleUid;
  std::string photoUid;
  size_t sortOrder = 0;  // its index among the vehicle's photos
};
std::vector<PhotoUpload> photosToPush(const MotorStore& store, const SyncState& state);
// The upload's JSON body, made when it is sent so that only one photo's text
// is held at a time; absent when the photo is gone.
std::optional<std::string> photoUploadBody(const MotorStore& store, const PhotoUpload& upload);
void recordPhotoUpload(SyncState& state, std::string_view photoUid);

// The end of a successful exchange: the new cursor and the time.
void completeSync(SyncState& state, const SyncAnswer& answer, const LocalDateTime& now);

}  // namespace motors
