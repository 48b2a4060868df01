// Appointments and enquiries.
#include "core/front_desk/front_desk.h"
#include "core/store/motor_store.h"

namespace motors {

// nextId gives 0 when the list has no id left. The uid is cleared so that commit's uid pass gives
// the new record a fresh one.
Appointment MotorStore::addAppointment(Appointment a) {
  a.id = appointments_.nextId();
  a.uid.clear();
  // The caller gets the record back with id 0, and it is not stored, so the caller must check the
  // id.
  if (a.id == 0) return a;  // no id left: nothing added
  const int64_t id = a.id;
  appointments_.append(std::move(a));
  commit();
  // The record is read back from the list after commit, so it carries the uid that commit just
  // gave it.
  return *appointments_.byId(id);
}

Enquiry MotorStore::addEnquiry(Enquiry e) {
  e.id = enquiries_.nextId();
  e.uid.clear();
  if (e.id == 0) return e;  // no id left: nothing added
  // A creation time set by the caller is kept; only an unset one becomes the current time.
  if (!e.createdAt) e.createdAt = LocalDateTime::now();
  const int64_t id = e.id;
  enquiries_.append(std::move(e));
  commit();
  return *enquiries_.byId(id);
}

void MotorStore::deleteAppointment(int64_t appointmentId) {
  // Every record with that id goes. If none matches, the store still commits.
  appointments_.removeIf([appointmentId](const Appointment& a) { return a.id == appointmentId; });
  commit();
}

bool MotorStore::setAppointmentStatus(int64_t appointmentId, const std::string& status) {
  if (!isAppointmentStatus(status)) return false;
  auto i = appointments_.indexOf(appointmentId);
  if (!i) return false;
  appointments_.edit(*i).status = status;
  commit();
  return true;
}

std::optional<Job> MotorStore::appointmentToJob(const Appointment& a) {
  auto i = appointments_.indexOf(a.id);
  // The job's id is checked before the appointment is marked done, so running out of job ids
  // leaves the appointment as it was.
  if (!i || !jobs_.idsLeft(1)) return std::nullopt;
  Job job;
  job.customerName = a.name;
  job.contact = a.contact;
  job.vehicleDesc = a.vehicleDesc;
  job.complaints = a.message;
  job.status = "open";
  job.inDate = LocalDateTime::now();
  // addJob commits, and so saves the appointment's new status with the job.
  appointments_.edit(*i).status = "done";
  return addJob(std::move(job));
}

// Only e.id is used to find the enquiry; its other fields are ignored.
bool MotorStore::setEnquiryStatus(const Enquiry& e, const std::string& status) {
  if (!isEnquiryStatus(status)) return false;
  auto i = enquiries_.indexOf(e.id);
  if (!i) return false;
  enquiries_.edit(*i).status = status;
  commit();
  return true;
}

}  // namespace motors
