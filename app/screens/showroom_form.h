#pragma once

#include <QWidget>

#include <cstdint>

#include "app/app_export.h"

namespace motors {

class FormSheet;
struct ScreenContext;

// The online showroom settings of a vehicle in stock: listed, featured and the
// booking deposit, with its public link once the website has given one. Null
// when the vehicle is gone or not in stock.
APP_EXPORT FormSheet* showShowroom(ScreenContext& ctx, QWidget* screen, int64_t vehicleId);

}  // namespace motors
