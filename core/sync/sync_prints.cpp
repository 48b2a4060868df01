/*
 * Keeps prints in a hash map from key to slot. Removing a key only empties its slot's value, so
 * slot pointers stay valid, and live_ and livePhotos_ count filled slots only. Each newly filled
 * key takes a rising order number, so entries() and toJson() list keys in the order they were
 * added even though the map is unordered. Every construction, copy, move and clear takes a fresh
 * generation from one process-wide counter. Every set or erase also moves on a per-kind version.
 */
#include "core/sync/sync_prints.h"

#include <algorithm>
#include <atomic>

#include "core/json/json_value.h"
#include "core/json/json_writer.h"
#include "core/json/read_rules.h"

namespace motors {

namespace {

uint64_t newGeneration() {
  // Atomic, so objects made on different threads never share a generation; the first value handed
  // out is 1.
  static std::atomic<uint64_t> counter{0};
  return ++counter;
}

bool isPhotoKey(std::string_view key) { return key.starts_with("photo:"); }

}  // namespace

SyncPrints::SyncPrints() : gen_(newGeneration()) {}

// A copy has its own nodes, so pointers into the source's slots must not pass as valid under the
// copy's generation.
SyncPrints::SyncPrints(const SyncPrints& other)
    : map_(other.map_), live_(other.live_), livePhotos_(other.livePhotos_), nextOrder_(other.nextOrder_),
      gen_(newGeneration()) {}

SyncPrints::SyncPrints(SyncPrints&& other) noexcept
    : map_(std::move(other.map_)), live_(other.live_), livePhotos_(other.livePhotos_),
      nextOrder_(other.nextOrder_), gen_(newGeneration()) {
  // The moved-from object is left as a consistent empty map, and both objects take new
  // generations, so pointers taken before the move are used under neither.
  other.map_.clear();
  other.live_ = other.livePhotos_ = 0;
  other.gen_ = newGeneration();
}

SyncPrints& SyncPrints::operator=(const SyncPrints& other) {
  if (this != &other) {
    map_ = other.map_;
    live_ = other.live_;
    livePhotos_ = other.livePhotos_;
    nextOrder_ = other.nextOrder_;
    gen_ = newGeneration();
  }
  return *this;
}

SyncPrints& SyncPrints::operator=(SyncPrints&& other) noexcept {
  if (this != &other) {
    map_ = std::move(other.map_);
    live_ = other.live_;
    livePhotos_ = other.livePhotos_;
    nextOrder_ = other.nextOrder_;
    gen_ = newGeneration();
    other.map_.clear();
    other.live_ = other.livePhotos_ = 0;
    other.gen_ = newGeneration();
  }
  return *this;
}

const std::string* SyncPrints::find(std::string_view key) const {
  auto it = map_.find(key);
  // A slot emptied by erase reads the same as a key never added.
  if (it == map_.end() || !it->second.value) return nullptr;
  return &*it->second.value;
}

void SyncPrints::touchKind(std::string_view key) {
  // With no ":", find returns npos and the whole key is taken as the kind.
  const std::string_view kind = key.substr(0, key.find(':'));
  // changes_ rises on every touch, so versions only grow: touching "sale:a" and then "vehicle:b"
  // gives sale 1 and vehicle 2.
  ++changes_;
  for (auto& [name, version] : kindVersions_)
    if (name == kind) {
      version = changes_;
      return;
    }
  kindVersions_.emplace_back(std::string(kind), changes_);
}

uint64_t SyncPrints::kindVersion(std::string_view kind) const {
  for (const auto& [name, version] : kindVersions_)
    if (name == kind) return version;
  // 0 for a kind never touched, which is below any version handed out.
  return 0;
}

void SyncPrints::fill(std::string_view key, Slot& slot, std::string value) {
  touchKind(key);
  // Only an empty slot counts as an add. Setting a, then b, then erasing a and setting a again
  // lists b before a; overwriting a held value keeps its place and counts.
  if (!slot.value) {
    // A key added again goes to the end, as a fresh one would.
    slot.order = nextOrder_++;
    ++live_;
    if (isPhotoKey(key)) ++livePhotos_;
  }
  slot.value = std::move(value);
}

void SyncPrints::set(std::string_view key, std::string value) { fill(key, slotFor(key), std::move(value)); }

bool SyncPrints::erase(std::string_view key) {
  auto it = map_.find(key);
  // A missing or already empty key returns false and leaves the counts unchanged.
  if (it == map_.end() || !it->second.value) return false;
  // The node stays and only its value goes, so pointers from slotFor remain usable.
  it->second.value.reset();
  touchKind(key);
  --live_;
  if (isPhotoKey(key)) --livePhotos_;
  return true;
}

void SyncPrints::clear() {
  map_.clear();
  live_ = livePhotos_ = 0;
  // nextOrder_ is not reset, so order numbers keep rising after a clear.
  gen_ = newGeneration();
}

SyncPrints::Slot& SyncPrints::slotFor(std::string_view key) {
  auto it = map_.find(key);
  // A new slot starts empty and is not counted in live_ until fill gives it a value.
  if (it == map_.end()) it = map_.emplace(std::string(key), Slot{}).first;
  return it->second;
}

SyncPrints::Slot* SyncPrints::findSlot(std::string_view key) {
  auto it = map_.find(key);
  return it == map_.end() ? nullptr : &it->second;
}

void SyncPrints::forEachHeld(const std::function<void(const std::string&, const Slot&)>& fn) const {
  for (const auto& [key, slot] : map_)
    if (slot.value) fn(key, slot);
}

std::vector<std::pair<std::string, std::string>> SyncPrints::entries() const {
  std::vector<std::pair<uint64_t, const Map::value_type*>> held;
  held.reserve(live_);
  for (const auto& kv : map_)
    if (kv.second.value) held.emplace_back(kv.second.order, &kv);
  // Order numbers come from one increasing counter and are never shared, so the sort has no ties.
  std::sort(held.begin(), held.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::pair<std::string, std::string>> out;
  out.reserve(held.size());
  for (const auto& [order, kv] : held) out.emplace_back(kv->first, *kv->second.value);
  return out;
}

std::string SyncPrints::toJson() const {
  std::string out;
  // Reserves a rough 40 bytes per entry, plus 2 for the braces.
  out.reserve(live_ * 40 + 2);
  JsonWriter w(out);
  w.beginObject();
  for (const auto& [key, value] : entries()) w.field(key, value);
  w.endObject();
  return out;
}

SyncPrints SyncPrints::fromJson(std::string_view text) {
  SyncPrints prints;
  JsonParseResult parsed = parseJson(text);
  // Text that fails to parse or is not an object yields the empty prints made above.
  if (!parsed.value || !parsed.value->isObject()) return prints;
  // Every entry is kept, its value as text; a repeated key keeps its last value.
  for (const auto& [key, value] : parsed.value->asObject()) prints.set(key, textForm(value));
  return prints;
}

}  // namespace motors
