#pragma once

// The record kinds as the website knows them, and the fingerprints that tell
// whether the website already holds a record's current form.

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace motors {

// 32-bit FNV-1a of the text in lowercase hex without leading zeros.
std::string fingerprint(std::string_view text);

// A reference between records: the local key holding an id, the wire key
// holding the referenced record's uid, and the kind it points to (an index
// into syncKinds()).
struct SyncRef {
  std::string_view key;
  std::string_view wireKey;
  size_t target;
};

// A key that travels under another name.
struct SyncRename {
  std::string_view key;
  std::string_view wireKey;
};

struct SyncKind {
  std::string_view name;  // wire kind name
  std::string_view list;  // the store document's list key
  std::span<const SyncRef> refs;
  std::span<const SyncRename> renames;
};

inline constexpr size_t kSyncKindCount = 16;

// Indices into syncKinds(), in its order.
enum SyncKindIndex : size_t {
  kKindVehicle,
  kKindSale,
  kKindPayment,
  kKindVendor,
  kKindPart,
  kKindEnquiry,
  kKindJob,
  kKindPartMove,
  kKindJobPart,
  kKindAppointment,
  kKindExpense,
  kKindPo,
  kKindPoLine,
  kKindCare,
  kKindReminder,
  kKindTrip,
};

// The record kinds in the order their records go out. A kind's references
// always point to kinds before it.
const std::array<SyncKind, kSyncKindCount>& syncKinds();
std::optional<size_t> syncKindIndex(std::string_view name);

// Every wire kind, records, papers and photos, in the order incoming items
// are applied and deletions are sent.
const std::array<std::string_view, 18>& syncOrder();
// Position in syncOrder(); -1 for a kind outside it (sorts first).
int syncOrderPosition(std::string_view kind);

// "kind:uid", the name of an item in prints.
std::string syncKey(std::string_view kind, std::string_view uid);
// The two halves of a key made by syncKey. Kinds never hold ":", uids may
// ("shop7:vd1"), so the key splits at its first ":". A key without one is all uid.
std::string_view syncKeyKind(std::string_view key);
std::string_view syncKeyUid(std::string_view key);

inline constexpr std::string_view kPaperKind = "paper";
inline constexpr std::string_view kPhotoKind = "photo";

}  // namespace motors
