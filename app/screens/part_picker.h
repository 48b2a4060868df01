#pragma once

// The "from stock" field of a job line or an order line: a drop-down of every
// part that opens at once however long the stock list is. Its rows are made
// only when shown or searched; typing filters the parts by any part of their
// label (a popup of matches: arrows move, Enter picks), and the arrows on the
// closed field step through the parts as a drop-down does. The first row is
// the free item (no value); the others carry their part's id.

#include <QString>

#include "app/app_export.h"

namespace motors {

class FormField;
class MotorStore;

APP_EXPORT FormField* partChoiceField(const QString& label, const QString& name, const MotorStore& store);

}  // namespace motors
