#pragma once

#include <QWidget>

#include <cstdint>

#include "app/app_export.h"

namespace motors {

class FormSheet;
struct ScreenContext;

// The papers checklist of a vehicle, made from its mode's template the first
// time; each entry's status is saved as soon as it is chosen. Null when the
// vehicle is gone.
APP_EXPORT FormSheet* showPapers(ScreenContext& ctx, QWidget* screen, int64_t vehicleId);

}  // namespace motors
