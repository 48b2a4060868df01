#pragma once

#include <QString>

#include "app/app_export.h"

class QWidget;

namespace motors {

class FormSheet;
class MotorSync;

// The earlier history of a vehicle that its owner shares from other
// workshops, asked from the website once per opening, with the button that
// copies its schedule and papers' dates into the shop's own register.
APP_EXPORT FormSheet* showSharedHistory(QWidget* screen, MotorSync& sync, const QString& registration);

}  // namespace motors
