#include "weblink/quiet_timer.h"

namespace motors {

EventLoopQuietTimer::EventLoopQuietTimer() {
  timer_.setSingleShot(true);
  QObject::connect(&timer_, &QTimer::timeout, [this] {
    // Taken first: what it runs may start the timer again.
    auto fire = std::move(fire_);
    fire_ = {};
    if (fire) fire();
  });
}

void EventLoopQuietTimer::start(int ms, std::function<void()> fire) {
  fire_ = std::move(fire);
  timer_.start(ms);
}

}  // namespace motors
