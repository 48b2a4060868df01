#pragma once

#include <cstdint>
#include <optional>

#include "app/app_export.h"

class QWidget;

namespace motors {

class FormSheet;
class MotorStore;

// The add / edit form of a customer vehicle over the window of screen: a new
// one when careId is absent. Nothing is written before Save.
APP_EXPORT FormSheet* editCare(QWidget* screen, MotorStore& store, std::optional<int64_t> careId = std::nullopt);

// "Serviced today" of a customer vehicle: the odometer now, then the next
// service moves from today.
APP_EXPORT FormSheet* showServicedToday(QWidget* screen, MotorStore& store, int64_t careId);

}  // namespace motors
