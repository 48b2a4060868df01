#pragma once

#include <QWidget>

#include <cstdint>

#include "app/app_export.h"

namespace motors {

class FormSheet;
struct ScreenContext;

// "Add a part from this vehicle": a used part taken from a dismantled vehicle
// goes into parts stock. Null when the vehicle is gone.
APP_EXPORT FormSheet* showHarvest(ScreenContext& ctx, QWidget* screen, int64_t vehicleId);

}  // namespace motors
