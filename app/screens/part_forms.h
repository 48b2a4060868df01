#pragma once

// The forms of the parts stock: a part (new or edited) and a counter movement
// (stock received, or sold over the counter).

#include <cstdint>
#include <optional>

#include "app/app_export.h"

class QWidget;

namespace motors {

class FormSheet;
class MotorStore;

// A new part when partId is absent; null when the part to edit is gone.
APP_EXPORT FormSheet* openPartForm(QWidget* screen, MotorStore& store, std::optional<int64_t> partId);
// mtype "receipt" or "sale"; null when the part is gone.
APP_EXPORT FormSheet* openPartMoveForm(QWidget* screen, MotorStore& store, int64_t partId, const char* mtype);

}  // namespace motors
