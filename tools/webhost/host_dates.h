#pragma once
// Calendar dates as the records carry them: "YYYY-MM-DD" text, local to the shop.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace webhost {

// The date part of an ISO-8601 date or date-time text, when it names a real calendar date.
std::optional<std::string> isoDatePart(std::string_view text);

// Today's local date and the local date-time now ("YYYY-MM-DDTHH:MM:SS").
std::string todayIso();
std::string nowIsoLocal();

// Seconds since 1970 (UTC).
std::int64_t unixNow();

// Months added with the day clamped to the target month ("2025-01-31" + 1 = "2025-02-28").
std::string addMonthsIso(std::string_view isoDate, int months);

}  // namespace webhost
