#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/records/vehicle.h"

namespace motors {

class MotorStore;

// Turns an English text into the user's language; the texts are the keys.
using TranslateFn = std::function<std::string(const std::string&)>;

// Leaves every text in English.
std::string untranslated(const std::string& text);

// ---- papers checklist ----

// The checklist of a consignment vehicle, in the order the work is done.
extern const std::vector<std::string> kConsignmentPapers;
// The checklist of every other vehicle.
extern const std::vector<std::string> kPurchasePapers;
// The status values of a checklist entry, in the order the status menu offers them.
extern const std::vector<std::string> kPaperStatuses;

// The checklist a vehicle starts with, by its acquisition mode.
const std::vector<std::string>& paperChecklist(const Vehicle& vehicle);
bool isPaperStatus(std::string_view status);
// The English label (also the translation key) of a status value:
// "in_progress" is "In progress".
std::string paperStatusLabel(std::string_view status);

// ---- custody register ----

// Consignment vehicles still in stock, oldest first by the day they were
// taken in; one without that date counts as taken in now.
std::vector<const Vehicle*> custodyRegister(const std::vector<Vehicle>& vehicles, const LocalDateTime& now);

// Whole days since the vehicle was taken in (1 day 23 hours is 1); absent
// without a take-in date.
std::optional<int64_t> daysInCustody(const Vehicle& vehicle, const LocalDateTime& now);

// The return-by day has begun: the date holds the start of that day.
bool custodyOverdue(const Vehicle& vehicle, const LocalDateTime& now);

// The register card's title: the vehicle's title, " · " and its registration.
std::string custodyCardTitle(const Vehicle& vehicle);

// The lines under the card's title: the owner, the days in custody when the
// take-in date is known, and the return-by date when one is set.
std::vector<std::string> custodyCardLines(const Vehicle& vehicle, const LocalDateTime& now,
                                          const TranslateFn& t = untranslated);

// ---- custody note ----

// The custody agreement the owner and the dealer sign, as plain text lines.
std::string custodyNoteText(const MotorStore& store, const Vehicle& vehicle, const LocalDateTime& today,
                            const TranslateFn& t = untranslated);

}  // namespace motors
