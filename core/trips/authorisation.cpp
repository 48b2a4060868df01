/*
 * Sorts the certificate's valid-till date into a reminder stage by counting whole calendar days
 * from today.
 */
#include "core/trips/authorisation.h"

namespace motors {

std::optional<AuthReminder> authReminder(const OptDate& validTill, const LocalDateTime& today) {
  if (!validTill) return std::nullopt;
  AuthReminder r;
  // Uses day numbers, so the time of day never matters; 45 days left keeps the default Days60
  // stage.
  r.daysLeft = validTill->dayNumber() - today.dayNumber();
  if (r.daysLeft > 60) return std::nullopt;
  if (r.daysLeft < 0) r.stage = AuthReminder::Stage::Lapsed;
  else if (r.daysLeft <= 7) r.stage = AuthReminder::Stage::Days7;
  else if (r.daysLeft <= 30) r.stage = AuthReminder::Stage::Days30;
  return r;
}

}  // namespace motors
