#include "throttle.h"

#include <algorithm>
#include <chrono>

namespace webhost {
namespace {

// Tables are swept of stale keys once they grow past this, so a flood of made-up names or
// addresses cannot grow them without end.
constexpr std::size_t kSweepAt = 4096;

}  // namespace

Clock steadyClock() {
  return [] {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  };
}

RateWindow::RateWindow(int limit, std::int64_t windowSeconds, Clock clock)
    : limit_(limit), window_(windowSeconds), clock_(std::move(clock)) {}

void RateWindow::prune(std::int64_t now) {
  if (entries_.size() < kSweepAt) return;
  std::erase_if(entries_, [&](const auto& kv) { return now - kv.second.start >= window_; });
}

std::int64_t RateWindow::take(const std::string& key) {
  std::int64_t now = clock_();
  std::lock_guard lock(mu_);
  prune(now);
  Entry& e = entries_[key];
  if (e.count == 0 || now - e.start >= window_) {
    e.start = now;
    e.count = 0;
  }
  if (e.count >= limit_) return std::max<std::int64_t>(1, e.start + window_ - now);
  ++e.count;
  return 0;
}

Backoff::Backoff(Rules rules, Clock clock) : rules_(rules), clock_(std::move(clock)) {}

std::int64_t Backoff::lockOf(const Entry& e) const {
  if (e.failures < rules_.freeFailures) return 0;
  std::int64_t lock = rules_.firstLock;
  for (int i = rules_.freeFailures; i < e.failures && lock < rules_.maxLock; ++i) lock *= 2;
  return std::min(lock, rules_.maxLock);
}

void Backoff::prune(std::int64_t now) {
  if (entries_.size() < kSweepAt) return;
  std::erase_if(entries_, [&](const auto& kv) {
    const Entry& e = kv.second;
    return now - e.last >= std::max(rules_.forgetAfter, lockOf(e));
  });
}

std::int64_t Backoff::lockedFor(const std::string& key) {
  std::int64_t now = clock_();
  std::lock_guard lock(mu_);
  auto it = entries_.find(key);
  if (it == entries_.end()) return 0;
  if (now - it->second.last >= rules_.forgetAfter) {
    entries_.erase(it);
    return 0;
  }
  return std::max<std::int64_t>(0, it->second.last + lockOf(it->second) - now);
}

void Backoff::fail(const std::string& key) {
  std::int64_t now = clock_();
  std::lock_guard lock(mu_);
  prune(now);
  Entry& e = entries_[key];
  if (e.failures > 0 && now - e.last >= rules_.forgetAfter) e.failures = 0;
  ++e.failures;
  e.last = now;
}

void Backoff::forgive(const std::string& key) {
  std::lock_guard lock(mu_);
  auto it = entries_.find(key);
  if (it == entries_.end()) return;
  if (--it->second.failures <= 0) entries_.erase(it);
}

void Backoff::reset(const std::string& key) {
  std::lock_guard lock(mu_);
  entries_.erase(key);
}

std::string minutesText(std::int64_t seconds) {
  std::int64_t minutes = std::max<std::int64_t>(1, (seconds + 59) / 60);
  return std::to_string(minutes) + (minutes == 1 ? " minute" : " minutes");
}

}  // namespace webhost
