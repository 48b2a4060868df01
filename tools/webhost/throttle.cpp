/*
 * Implements the time-based limits: RateWindow counts events per key in fixed windows, and Backoff
 * counts failures per key and turns them into a doubling lock. Each files its keys in an
 * ExpiryIndex, so stale keys are dropped a bucket at a time whenever a later call passes the
 * clock. Every public method takes the object's mutex, with the clock read before locking. An
 * entry remembers the bucket it was last filed in, and an index callback acts only when that still
 * matches, so older filings of a re-filed or removed key do nothing.
 */
#include "throttle.h"

#include <algorithm>
#include <chrono>

namespace webhost {
namespace {

// A key is dropped at most this long after it runs out.
std::int64_t granularityOf(std::int64_t span) { return std::clamp<std::int64_t>(span / 16, 1, 60); }

}  // namespace

std::int64_t ExpiryIndex::file(const std::string& key, std::int64_t expiresAt, std::int64_t currentBucket) {
  // With granularity 3, expiresAt 100 files into bucket 33, which pass() empties once now reaches
  // 102; a key already in that bucket is not filed twice.
  std::int64_t bucket = expiresAt / granularity_;
  if (bucket != currentBucket) buckets_[bucket].push_back(key);
  return bucket;
}

Clock steadyClock() {
  return [] {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  };
}

// With a 60-second window, granularityOf gives 60 / 16 = 3-second buckets.
RateWindow::RateWindow(int limit, std::int64_t windowSeconds, Clock clock)
    : limit_(limit), window_(windowSeconds), clock_(std::move(clock)), expiry_(granularityOf(windowSeconds)) {}

std::size_t RateWindow::keys() {
  std::lock_guard lock(mu_);
  return entries_.size();
}

std::int64_t RateWindow::take(const std::string& key) {
  std::int64_t now = clock_();
  std::lock_guard lock(mu_);
  expiry_.pass(now, [&](const std::string& k, std::int64_t bucket) {
    auto it = entries_.find(k);
    if (it != entries_.end() && it->second.bucket == bucket && now - it->second.start >= window_) entries_.erase(it);
  });
  Entry& e = entries_[key];
  // A new key (count 0) or a finished window starts a fresh window at now.
  if (e.count == 0 || now - e.start >= window_) {
    e.start = now;
    e.count = 0;
    e.bucket = expiry_.file(key, now + window_, e.bucket);
  }
  // Refused calls do not add to the count, and the wait is at least 1 second.
  if (e.count >= limit_) return std::max<std::int64_t>(1, e.start + window_ - now);
  ++e.count;
  return 0;
}

// The default day-long forgetAfter gives 86400 / 16 = 5400, clamped to 60-second buckets.
Backoff::Backoff(Rules rules, Clock clock)
    : rules_(rules), clock_(std::move(clock)), expiry_(granularityOf(rules.forgetAfter)) {}

std::size_t Backoff::keys() {
  std::lock_guard lock(mu_);
  return entries_.size();
}

std::int64_t Backoff::lockOf(const Entry& e) const {
  if (e.failures < rules_.freeFailures) return 0;
  std::int64_t lock = rules_.firstLock;
  // With the default rules the tenth failure locks for 60 s, the eleventh for 120 s, and so on,
  // until 3840 would pass the cap and 3600 is used.
  for (int i = rules_.freeFailures; i < e.failures && lock < rules_.maxLock; ++i) lock *= 2;
  return std::min(lock, rules_.maxLock);
}

std::int64_t Backoff::expiresAt(const Entry& e) const {
  return e.last + std::max(rules_.forgetAfter, lockOf(e));
}

void Backoff::expire(std::int64_t now) {
  expiry_.pass(now, [&](const std::string& k, std::int64_t bucket) {
    auto it = entries_.find(k);
    if (it == entries_.end() || it->second.bucket != bucket) return;
    // A key still locked past forgetAfter is filed again at its later expiry; -1 makes file()
    // always add it, because its old bucket was just taken out.
    if (expiresAt(it->second) <= now) entries_.erase(it);
    else it->second.bucket = expiry_.file(k, expiresAt(it->second), -1);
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
  expire(now);
  Entry& e = entries_[key];
  if (e.failures > 0 && now - e.last >= rules_.forgetAfter) e.failures = 0;
  ++e.failures;
  e.last = now;
  e.bucket = expiry_.file(key, expiresAt(e), e.bucket);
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
  // 61 seconds reads as 2 minutes, and 0 or less still reads as 1 minute.
  std::int64_t minutes = std::max<std::int64_t>(1, (seconds + 59) / 60);
  return std::to_string(minutes) + (minutes == 1 ? " minute" : " minutes");
}

}  // namespace webhost
