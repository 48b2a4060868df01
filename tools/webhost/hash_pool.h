#pragma once
// Password checks on a few threads of their own with a short queue: a burst of sign-ins waits
// here (or is told to come back) instead of taking the request workers every device needs, and a
// check whose client has gone is dropped unrun.

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace webhost {

class HashPool {
 public:
  enum class Outcome { Match, NoMatch, Busy, Gone };
  // Checks the password against a stored hash; the default is the real, slow check.
  using Check = std::function<bool(const std::string& password, const std::string& hash)>;

  HashPool(int threads, std::size_t queueLimit, Check check = {});
  ~HashPool();
  HashPool(const HashPool&) = delete;
  HashPool& operator=(const HashPool&) = delete;

  // Waits for the check. Busy when the queue is full; Gone when `gone` said so before it ran.
  Outcome verify(const std::string& password, const std::string& hash, std::function<bool()> gone = {});

 private:
  struct Job;
  void run();

  Check check_;
  const std::size_t queueLimit_;
  std::mutex mu_;
  std::condition_variable ready_;
  std::deque<std::shared_ptr<Job>> queue_;
  bool stop_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace webhost
