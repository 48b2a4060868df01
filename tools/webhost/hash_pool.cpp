/*
 * Runs password checks on worker threads. Callers hand jobs over through a bounded deque guarded
 * by mu_. A caller queues a shared Job and blocks on the single condition variable ready_ until a
 * worker marks it done. Workers wait on the same variable for new jobs or stop_. One notify_all
 * wakes both kinds of waiter, so each one rechecks its own condition after waking.
 */
#include "hash_pool.h"

#include "host_crypto.h"

#include <algorithm>

namespace webhost {

struct HashPool::Job {
  std::string password;
  std::string hash;
  std::function<bool()> gone;
  bool done = false;
  Outcome outcome = Outcome::NoMatch;
};

HashPool::HashPool(int threads, std::size_t queueLimit, Check check)
    : check_(check ? std::move(check)
                   : Check([](const std::string& p, const std::string& h) { return verifyPassword(p, h); })),
      queueLimit_(std::max<std::size_t>(1, queueLimit)) {
  // There is at least one worker and a queue limit of at least one, whatever the arguments say.
  for (int i = 0; i < std::max(1, threads); ++i) threads_.emplace_back([this] { run(); });
}

HashPool::~HashPool() {
  {
    std::lock_guard lock(mu_);
    stop_ = true;
  }
  ready_.notify_all();
  // run returns only once the queue is empty, so workers finish every job already queued and those
  // callers still get their outcome.
  for (auto& t : threads_) t.join();
}

HashPool::Outcome HashPool::verify(const std::string& password, const std::string& hash,
                                   std::function<bool()> gone) {
  auto job = std::make_shared<Job>();
  job->password = password;
  job->hash = hash;
  job->gone = std::move(gone);
  std::unique_lock lock(mu_);
  // The limit counts only jobs no worker has taken yet. Callers whose checks are running do not
  // count against it. After stop_ nothing more is queued.
  if (queue_.size() >= queueLimit_ || stop_) return Outcome::Busy;
  queue_.push_back(job);
  ready_.notify_all();
  ready_.wait(lock, [&] { return job->done; });
  return job->outcome;
}

void HashPool::run() {
  for (;;) {
    std::shared_ptr<Job> job;
    {
      std::unique_lock lock(mu_);
      ready_.wait(lock, [&] { return stop_ || !queue_.empty(); });
      if (queue_.empty()) return;
      job = queue_.front();
      queue_.pop_front();
    }
    Outcome outcome;
    // gone is asked just before the slow check, so a client that left while queued costs no
    // hashing.
    if (job->gone && job->gone()) outcome = Outcome::Gone;
    else outcome = check_(job->password, job->hash) ? Outcome::Match : Outcome::NoMatch;
    {
      std::lock_guard lock(mu_);
      job->outcome = outcome;
      job->done = true;
    }
    ready_.notify_all();
  }
}

}  // namespace webhost
