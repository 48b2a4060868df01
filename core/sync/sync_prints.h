#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace motors {

// What the website is known to hold: item key ("sale:<uid>") → fingerprint
// of the wire form it holds, "p" for a photo. A key present means the
// website has the item.
//
// Removed keys leave an empty slot behind, so the wire cache can keep a
// pointer to the slot of every record instead of looking its key up on
// every exchange. clear() and loading start from nothing.
class SyncPrints {
 public:
  struct Slot {
    std::optional<std::string> value;  // absent: the website does not hold the item
    uint64_t order = 0;                // when the key was last added, for a stable order
    uint64_t seen = 0;                 // the last comparison that found this key locally
  };

  SyncPrints();
  SyncPrints(const SyncPrints& other);
  SyncPrints(SyncPrints&& other) noexcept;
  SyncPrints& operator=(const SyncPrints& other);
  SyncPrints& operator=(SyncPrints&& other) noexcept;

  const std::string* find(std::string_view key) const;
  bool contains(std::string_view key) const { return find(key) != nullptr; }
  void set(std::string_view key, std::string value);
  bool erase(std::string_view key);
  void clear();
  size_t size() const { return live_; }
  bool empty() const { return live_ == 0; }
  size_t photoCount() const { return livePhotos_; }

  // Every entry in the order the keys were added.
  std::vector<std::pair<std::string, std::string>> entries() const;

  // The JSON object stored under "motors_sync_prints".
  std::string toJson() const;
  // Reads that object. Any other text (not JSON, not an object) gives an
  // empty map: the next exchange then sends every record again, which the
  // website takes as updates, rather than failing the start.
  static SyncPrints fromJson(std::string_view text);

  // For the wire cache: changes whenever slots are dropped (clear, load,
  // copy), so a pointer taken under one generation is only used under it.
  uint64_t generation() const { return gen_; }
  // Moves on whenever a key of this kind (the part before ":") is added,
  // changed or removed; lets the wire cache skip kinds nothing happened to.
  uint64_t kindVersion(std::string_view kind) const;
  // The slot of a key, made empty when the key has none yet.
  Slot& slotFor(std::string_view key);
  // The slot of a key when it has one; safe from several threads at once
  // while nothing changes the map.
  Slot* findSlot(std::string_view key);
  // Calls fn(key, slot) for every key the website holds, in no set order.
  void forEachHeld(const std::function<void(const std::string&, const Slot&)>& fn) const;

 private:
  // Not noexcept on purpose: the standard library then keeps each key's
  // hash in its node, so walking a bucket does not hash every key again.
  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  using Map = std::unordered_map<std::string, Slot, Hash, std::equal_to<>>;

  void fill(std::string_view key, Slot& slot, std::string value);
  void touchKind(std::string_view key);

  Map map_;
  size_t live_ = 0;
  size_t livePhotos_ = 0;
  uint64_t nextOrder_ = 1;
  uint64_t gen_;
  std::vector<std::pair<std::string, uint64_t>> kindVersions_;  // a few kinds: a list is quickest
  uint64_t changes_ = 0;
};

}  // namespace motors
