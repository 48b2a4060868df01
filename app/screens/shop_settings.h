#pragma once

#include "app/app_export.h"

class QWidget;

namespace motors {

class MotorStore;

// The shop profile form: logo, name, tag line, phone and address. Opens as a
// bottom sheet over the screen's window and returns at once; Save hands all five
// values to the store, any other way of closing discards every change.
APP_EXPORT void showShopSettings(QWidget* screen, MotorStore& store);

}  // namespace motors
