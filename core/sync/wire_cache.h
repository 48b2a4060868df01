#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace motors {

class MotorStore;
class SyncPrints;

// The fingerprint of every record's wire form, kept between exchanges and
// made again only for records whose revision changed or whose references
// now lead to another uid. One cache serves one store for the store's
// lifetime; reset() it for another store.
class WireCache {
 public:
  WireCache();
  ~WireCache();
  WireCache(const WireCache&) = delete;
  WireCache& operator=(const WireCache&) = delete;

  void reset();

  struct Change {
    std::string_view kind;  // wire kind name
    std::string_view wire;  // compact JSON text
  };
  // The outgoing set compared with what the website holds.
  struct Comparison {
    // Items whose form the website does not hold, in outgoing order. The
    // views point into the cache: use them before the cache is used again.
    std::vector<Change> changes;
    std::vector<std::pair<std::string, std::string>> sent;  // key → fingerprint, one per change
    // Keys the website holds that no record, paper or photo here has any
    // more, in sync order (a kind outside it first), else in the order the
    // keys were added.
    std::vector<std::string> deleted;
  };
  // prints is not changed in what it says; the cache only keeps its slots.
  Comparison compare(const MotorStore& store, SyncPrints& prints);

  // The fingerprint of the current wire form under each (kind, uid); absent
  // where no record (or paper, kind "paper") has that key.
  std::vector<std::optional<std::string>> fingerprints(
      const MotorStore& store, const std::vector<std::pair<std::string, std::string>>& keys);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace motors
