#pragma once

#include <vector>

#include "core/records/records.h"

namespace motors {

// What one removal took out of the store, whole, so that it can be put back
// exactly: the records with their ids and uids, and the stock movements the
// removal itself made (a line's parts going back on the shelf).
struct Removal {
  std::vector<Job> jobs;
  std::vector<JobPart> jobParts;
  std::vector<PurchaseOrder> purchaseOrders;
  std::vector<POLine> poLines;
  std::vector<Expense> expenses;
  std::vector<Part> parts;
  std::vector<CareVehicle> cares;
  std::vector<Reminder> reminders;
  std::vector<PartMove> moves;

  bool empty() const {
    return jobs.empty() && jobParts.empty() && purchaseOrders.empty() && poLines.empty() && expenses.empty() &&
           parts.empty() && cares.empty() && reminders.empty();
  }
};

}  // namespace motors
