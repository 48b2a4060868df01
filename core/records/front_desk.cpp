/*
 * Reads and writes front-desk appointments and enquiries as JSON objects, one snake_case key per
 * member in declaration order. fromJson looks each key up once and, for members with a default in
 * front_desk.h, passes that default along. It returns a record on every path.
 */
#include "core/records/front_desk.h"

#include "core/records/record_io.h"

namespace motors {

std::optional<Appointment> Appointment::fromJson(const JsonValue& o) {
  auto g = [&o](std::string_view k) { return o.find(k); };
  Appointment a;
  a.id = asInt(g("id"));
  a.uid = asS(g("uid"));
  a.kind = asS(g("kind"), "test_drive");
  a.vehicleId = asIntN(g("vehicle_id"));
  a.name = asOptS(g("name"));
  a.contact = asOptS(g("contact"));
  a.vehicleDesc = asOptS(g("vehicle_desc"));
  a.prefDate = asDate(g("pref_date"));
  a.slot = asOptS(g("slot"));
  a.message = asOptS(g("message"));
  // status falls back to "requested" for an appointment and to "new" for an enquiry, matching the
  // header defaults.
  a.status = asS(g("status"), "requested");
  a.assignedTo = asOptS(g("assigned_to"));
  a.leadSrc = asOptS(g("lead_src"));
  a.need = asOptS(g("need"));
  return a;
}

void Appointment::writeJson(JsonWriter& w) const {
  w.beginObject();
  w.field("id", id);
  w.field("uid", uid);
  w.field("kind", kind);
  w.field("vehicle_id", vehicleId);
  w.field("name", name);
  w.field("contact", contact);
  w.field("vehicle_desc", vehicleDesc);
  w.field("pref_date", dateStr(prefDate));
  w.field("slot", slot);
  w.field("message", message);
  w.field("status", status);
  w.field("assigned_to", assignedTo);
  w.field("lead_src", leadSrc);
  w.field("need", need);
  w.endObject();
}

std::optional<Enquiry> Enquiry::fromJson(const JsonValue& o) {
  auto g = [&o](std::string_view k) { return o.find(k); };
  Enquiry e;
  e.id = asInt(g("id"));
  e.uid = asS(g("uid"));
  // vehicleId is a plain integer on an enquiry, so it is read with asInt here, while an
  // appointment's optional vehicleId uses asIntN.
  e.vehicleId = asInt(g("vehicle_id"));
  e.partId = asIntN(g("part_id"));
  // The fallback 1 is the member's default in front_desk.h.
  e.qty = asD(g("qty"), 1);
  e.name = asOptS(g("name"));
  e.contact = asOptS(g("contact"));
  e.message = asOptS(g("message"));
  e.kind = asS(g("kind"), "enquiry");
  e.status = asS(g("status"), "new");
  e.leadSrc = asOptS(g("lead_src"));
  e.depositAmount = asD(g("deposit_amount"));
  e.depositPaid = asB(g("deposit_paid"));
  e.payRef = asOptS(g("pay_ref"));
  e.createdAt = asDate(g("created_at"));
  return e;
}

void Enquiry::writeJson(JsonWriter& w) const {
  w.beginObject();
  w.field("id", id);
  w.field("uid", uid);
  w.field("vehicle_id", vehicleId);
  w.field("part_id", partId);
  w.field("qty", qty);
  w.field("name", name);
  w.field("contact", contact);
  w.field("message", message);
  w.field("kind", kind);
  w.field("status", status);
  w.field("lead_src", leadSrc);
  w.field("deposit_amount", depositAmount);
  w.field("deposit_paid", depositPaid);
  w.field("pay_ref", payRef);
  // created_at is written by hand instead of through dateStr: the date's isoString when it is set,
  // otherwise a JSON null.
  w.key("created_at");
  if (createdAt) w.string(createdAt->isoString()); else w.null();
  w.endObject();
}

// Both toJson bodies hand the whole record to recordText from record_io.h.
std::string Appointment::toJson() const { return recordText(*this); }
std::string Enquiry::toJson() const { return recordText(*this); }

}  // namespace motors
