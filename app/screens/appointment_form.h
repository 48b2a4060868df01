#pragma once

#include "app/app_export.h"

class QWidget;

namespace motors {

class FormSheet;
class MotorStore;

// The "New appointment" form over the window of screen.
APP_EXPORT FormSheet* showAppointmentForm(QWidget* screen, MotorStore& store);

}  // namespace motors
