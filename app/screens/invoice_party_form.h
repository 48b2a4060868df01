#pragma once

#include <cstdint>

#include "app/app_export.h"
#include "core/gst/invoices.h"

class QWidget;

namespace motors {

class FormSheet;
class MotorStore;

// The customer's GSTIN and the place of supply of one bill (a job card or a
// vehicle sale, by its id). A refused GSTIN or state is said at its field and
// nothing is saved. Null when the record is gone.
APP_EXPORT FormSheet* openInvoicePartyForm(QWidget* screen, MotorStore& store, gst::InvoiceKind kind, int64_t id);

}  // namespace motors
