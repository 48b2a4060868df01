#pragma once

#include <cstdint>

#include "app/app_export.h"
#include "app/papers/shop_papers.h"

class QWidget;

namespace motors {

class MotorStore;

// Opens the system print dialog for the paper and prints it when confirmed.
// False (with a message in the window's bar) when the record is missing or the
// dialog was cancelled.
APP_EXPORT bool printPaper(QWidget* parent, const MotorStore& store, PaperKind kind, int64_t id);

}  // namespace motors
