#pragma once

#include "app/app_export.h"

class QWidget;

namespace motors {

class FormSheet;
class MotorStore;

// The form that adds a business expense.
APP_EXPORT FormSheet* openExpenseForm(QWidget* screen, MotorStore& store);

}  // namespace motors
