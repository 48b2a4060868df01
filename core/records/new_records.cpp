/*
 * Builds the starting state of new vehicles, job cards and purchase orders, setting each status
 * through statusText so the stored text matches the status tables.
 */
#include "core/records/new_records.h"

namespace motors {

Vehicle asNewVehicle(Vehicle filled, const LocalDateTime& now) {
  filled.acqDate = now;
  filled.createdAt = now;
  filled.status = statusText(VehicleStatus::Available);
  return filled;
}

Job newJob(const LocalDateTime& now) {
  Job job;
  job.status = statusText(JobStatus::Open);
  job.discount = 0;
  job.paid = 0;
  job.inDate = now;
  return job;
}

PurchaseOrder newPurchaseOrder() {
  PurchaseOrder po;
  po.status = statusText(POStatus::Draft);
  po.isAuto = false;
  return po;
}

}  // namespace motors
