#pragma once

#include <QWidget>

#include <cstdint>

#include "app/app_export.h"

namespace motors {

struct ScreenContext;

// The "Record sale" form of a vehicle over the window of screen. Nothing
// opens for a vehicle that is gone or can no longer be sold.
APP_EXPORT void showSaleForm(ScreenContext& ctx, QWidget* screen, int64_t vehicleId);

}  // namespace motors
