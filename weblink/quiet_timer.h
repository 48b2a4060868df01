#pragma once

#include <QTimer>

#include <functional>

#include "weblink/sync_export.h"

namespace motors {

// The quiet time after a local change before an exchange runs. The app's
// runs on the event loop; tests put in one they fire themselves, so nothing
// waits on the clock.
class SYNC_EXPORT QuietTimer {
 public:
  virtual ~QuietTimer() = default;
  // (Re)starts: fire runs once, ms from now, unless started again or stopped first.
  virtual void start(int ms, std::function<void()> fire) = 0;
  virtual void stop() = 0;
  virtual bool active() const = 0;
};

// A single-shot QTimer of the thread it is made on.
class SYNC_EXPORT EventLoopQuietTimer : public QuietTimer {
 public:
  EventLoopQuietTimer();
  void start(int ms, std::function<void()> fire) override;
  void stop() override { timer_.stop(); }
  bool active() const override { return timer_.isActive(); }

 private:
  QTimer timer_;
  std::function<void()> fire_;
};

}  // namespace motors
