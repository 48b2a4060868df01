#pragma once

#include <cstdint>
#include <optional>

#include "app/app_export.h"

class QWidget;

namespace motors {

class FormSheet;
class MotorStore;

// The vendor form: a new vendor when vendorId is absent; null when the vendor
// to edit is gone.
APP_EXPORT FormSheet* openVendorForm(QWidget* screen, MotorStore& store, std::optional<int64_t> vendorId);

}  // namespace motors
