#pragma once

// The forms of purchase orders: a new order for a vendor and a line of an order.

#include <cstdint>

#include "app/app_export.h"

class QWidget;

namespace motors {

class FormSheet;
class MotorStore;

APP_EXPORT FormSheet* openNewPOForm(QWidget* screen, MotorStore& store);
// Null when the order is gone.
APP_EXPORT FormSheet* openPOLineForm(QWidget* screen, MotorStore& store, int64_t poId);

}  // namespace motors
