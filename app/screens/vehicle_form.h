#pragma once

#include <QWidget>

#include <cstdint>
#include <optional>

#include "app/app_export.h"

namespace motors {

struct ScreenContext;

// The add form (no id) or the edit form of a vehicle over the window of screen.
APP_EXPORT void showVehicleForm(ScreenContext& ctx, QWidget* screen, std::optional<int64_t> vehicleId);

}  // namespace motors
