#pragma once

// When the dealer's authorisation certificate needs renewing: a reminder from
// 60 days before it lapses, more urgent from 30 and from 7 days, and once it
// has lapsed.

#include <cstdint>
#include <optional>

#include "core/time/local_date_time.h"

namespace motors {

struct AuthReminder {
  enum class Stage { Days60, Days30, Days7, Lapsed };
  Stage stage = Stage::Days60;
  int64_t daysLeft = 0;  // below 0 once lapsed; 0 on its last valid day
};

// Absent when no valid-till date is set or it is more than 60 days away.
std::optional<AuthReminder> authReminder(const OptDate& validTill, const LocalDateTime& today);

}  // namespace motors
