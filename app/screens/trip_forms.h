#pragma once

#include <QString>
#include <QWidget>

#include <cstdint>
#include <string>

#include "app/app_export.h"

namespace motors {

class FormSheet;
struct ScreenContext;

// "Start trip": purpose (with a note for Other), driver, licence, the
// customer of a test drive and the odometer out; the trip leaves now. Null
// when the vehicle is gone.
APP_EXPORT FormSheet* showStartTrip(ScreenContext& ctx, QWidget* screen, int64_t vehicleId);
// "End trip": the odometer in; the trip comes back now. Null when the vehicle
// is not out.
APP_EXPORT FormSheet* showEndTrip(ScreenContext& ctx, QWidget* screen, int64_t vehicleId);

struct AuthReminder;
// The reminder that the dealer's authorisation lapses soon (or has lapsed).
APP_EXPORT QString authReminderText(const AuthReminder& reminder);

// A trip purpose as the register words it, translated.
APP_EXPORT QString tripPurposeText(const std::string& purpose);

}  // namespace motors
