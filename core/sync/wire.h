#pragma once

// The wire form of records, papers, photos and the shop profile: what the
// website receives and what fingerprints are taken over.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/records/vehicle.h"
#include "core/sync/sync_kinds.h"

namespace motors {

class MotorStore;

// id → uid of one list; the first record with an id wins.
using SyncUidMap = std::unordered_map<int64_t, std::string>;
// One map per kind that records refer to, indexed like syncKinds(); null elsewhere.
using SyncUidMaps = std::array<const SyncUidMap*, kSyncKindCount>;

SyncUidMap buildUidMap(const MotorStore& store, size_t kind);

// Appends the wire form of the record at index of the kind's list: its JSON
// form without the local-only keys, references as uids (null when the id
// matches no record), renamed keys under their wire names. scratch is a
// reusable buffer.
void appendRecordWire(const MotorStore& store, size_t kind, size_t index, const SyncUidMaps& maps,
                      std::string& scratch, std::string& out);
// The same from a record's JSON text.
void appendWireFromJson(size_t kind, std::string_view json, const SyncUidMaps& maps, std::string& out);

// {"uid","vehicle_uid","item","status","note","sort_order"} of the paper at index.
void appendPaperWire(const Vehicle& vehicle, size_t index, std::string& out);

// {"uid","vehicle_uid","data","sort_order"}: the body of a photo upload.
std::string photoUploadWire(std::string_view vehicleUid, std::string_view photoUid, std::string_view data,
                            size_t sortOrder);

// {"name","tagline","phone","address"}; the logo stays on the device.
std::string profileJson(const MotorStore& store);

// One item of the outgoing set.
struct SyncWireItem {
  std::string key;   // "kind:uid"
  std::string wire;  // compact JSON text
};

// The outgoing set made afresh, without any cache: every record of every
// kind in order, then every vehicle's papers. A key met twice keeps its
// first place and its last form.
std::vector<SyncWireItem> syncOutgoing(const MotorStore& store);

}  // namespace motors
