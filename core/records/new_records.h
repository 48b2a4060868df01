#pragma once

// How each kind of record starts when the shop makes a new one, so every form,
// command and operation that makes one starts it the same way.

#include "core/records/records.h"
#include "core/time/local_date_time.h"

namespace motors {

// A vehicle the add form has filled in: in stock, acquired and created now.
Vehicle asNewVehicle(Vehicle filled, const LocalDateTime& now);
// A job card: open, came in now, nothing discounted or paid yet.
Job newJob(const LocalDateTime& now);
// A purchase order made by hand: a draft (its number and date come when it is added).
PurchaseOrder newPurchaseOrder();

}  // namespace motors
