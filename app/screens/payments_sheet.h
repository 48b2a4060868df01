#pragma once

#include <QWidget>

#include <cstdint>

#include "app/app_export.h"

namespace motors {

class FormSheet;
struct ScreenContext;

// The payments of a sold vehicle: sale price, received, balance and every
// payment, redrawn on every store change. Null when the vehicle is gone.
APP_EXPORT FormSheet* showPayments(ScreenContext& ctx, QWidget* screen, int64_t vehicleId);

// The "Record a payment" form, pre-filled with the balance when above 0.
APP_EXPORT FormSheet* showPaymentForm(ScreenContext& ctx, QWidget* screen, int64_t vehicleId, double balance);

}  // namespace motors
