#pragma once

#include "app/app_export.h"

class QWidget;

namespace motors {

class MotorStore;

// "Export for accountant (CSV)": a sheet with the days to cover (this month so
// far unless changed), then a folder; the files are written on a worker thread
// and the message bar says where they went.
APP_EXPORT void exportCsvFlow(QWidget* screen, MotorStore& store);

}  // namespace motors
