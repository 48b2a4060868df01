#pragma once
// Counting what one client or one account does over time: the request limit of the public pages
// and the growing back-off of failed sign-ins. The clock is injected, so tests never sleep.

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>

namespace webhost {

// Seconds on some steady scale; the host uses the system's steady clock.
using Clock = std::function<std::int64_t()>;
Clock steadyClock();

// At most `limit` events per key in each window of `windowSeconds`.
class RateWindow {
 public:
  RateWindow(int limit, std::int64_t windowSeconds, Clock clock);
  // Counts one event; 0 when it is allowed, else the seconds until the key may act again.
  std::int64_t take(const std::string& key);

 private:
  struct Entry {
    std::int64_t start = 0;
    int count = 0;
  };
  void prune(std::int64_t now);

  const int limit_;
  const std::int64_t window_;
  Clock clock_;
  std::mutex mu_;
  std::unordered_map<std::string, Entry> entries_;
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

 private:
  struct Entry {
    int failures = 0;
    std::int64_t last = 0;
  };
  std::int64_t lockOf(const Entry& e) const;
  void prune(std::int64_t now);

  const Rules rules_;
  Clock clock_;
  std::mutex mu_;
  std::unordered_map<std::string, Entry> entries_;
};

// "N minutes" for a wait in seconds, rounded up to whole minutes.
std::string minutesText(std::int64_t seconds);

}  // namespace webhost
