#pragma once
// Counting what one client or one account does over time: the request limit of the public pages
// and the growing back-off of failed sign-ins. The clock is injected, so tests never sleep.

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace webhost {

// Seconds on some steady scale; the host uses the system's steady clock.
using Clock = std::function<std::int64_t()>;
Clock steadyClock();

// Keys filed by when they run out, in buckets of a few seconds: expired keys leave a bucket at a
// time as the clock passes it, so no request ever sweeps the whole table.
class ExpiryIndex {
 public:
  explicit ExpiryIndex(std::int64_t granularity) : granularity_(granularity) {}
  // Files the key under its expiry; returns the bucket to remember with the key.
  std::int64_t file(const std::string& key, std::int64_t expiresAt, std::int64_t currentBucket);
  // Calls `expire(key, bucket)` for every key filed in a bucket that has passed.
  template <class F>
  void pass(std::int64_t now, F expire) {
    while (!buckets_.empty() && buckets_.begin()->first * granularity_ + granularity_ <= now) {
      auto node = buckets_.extract(buckets_.begin());
      for (const auto& key : node.mapped()) expire(key, node.key());
    }
  }
  std::size_t buckets() const { return buckets_.size(); }

 private:
  const std::int64_t granularity_;
  std::map<std::int64_t, std::vector<std::string>> buckets_;
};

// At most `limit` events per key in each window of `windowSeconds`.
class RateWindow {
 public:
  RateWindow(int limit, std::int64_t windowSeconds, Clock clock);
  // Counts one event; 0 when it is allowed, else the seconds until the key may act again.
  std::int64_t take(const std::string& key);
  std::size_t keys();

 private:
  struct Entry {
    std::int64_t start = 0;
    int count = 0;
    std::int64_t bucket = -1;
  };

  const int limit_;
  const std::int64_t window_;
  Clock clock_;
  std::mutex mu_;
  std::unordered_map<std::string, Entry> entries_;
  ExpiryIndex expiry_;
};

// Failed attempts per key. The first `freeFailures` cost nothing; after that each failure locks the
// key for firstLock seconds, doubling up to maxLock. Quiet for `forgetAfter` seconds, a key starts
// afresh.
class Backoff {
 public:
  struct Rules {
    int freeFailures = 10;
    std::int64_t firstLock = 60;
    std::int64_t maxLock = 60 * 60;
    std::int64_t forgetAfter = 24 * 60 * 60;
  };
  Backoff(Rules rules, Clock clock);

  // Seconds the key is still locked for (0 when it may try).
  std::int64_t lockedFor(const std::string& key);
  // Counts an attempt as failed before its outcome is known, so parallel guesses cannot slip
  // past the count; `forgive` takes it back when it turns out right.
  void fail(const std::string& key);
  void forgive(const std::string& key);
  // A full success: the key starts afresh.
  void reset(const std::string& key);
  std::size_t keys();

 private:
  struct Entry {
    int failures = 0;
    std::int64_t last = 0;
    std::int64_t bucket = -1;
  };
  std::int64_t lockOf(const Entry& e) const;
  std::int64_t expiresAt(const Entry& e) const;
  void expire(std::int64_t now);

  const Rules rules_;
  Clock clock_;
  std::mutex mu_;
  std::unordered_map<std::string, Entry> entries_;
  ExpiryIndex expiry_;
};

// "N minutes" for a wait in seconds, rounded up to whole minutes.
std::string minutesText(std::int64_t seconds);

}  // namespace webhost
