/*
 * Turns the shop's followed vehicles and their reminders to and from JSON objects, one snake_case
 * key per member. fromJson looks each key up once through the lambda and, for several members,
 * passes a fallback as the second argument. writeJson puts out every member in declaration order,
 * dates through dateStr. Every path of both fromJson functions returns a record, so the optional
 * is always set.
 */
#include "core/records/care.h"

#include "core/records/record_io.h"

namespace motors {

std::optional<CareVehicle> CareVehicle::fromJson(const JsonValue& o) {
  auto g = [&o](std::string_view k) { return o.find(k); };
  CareVehicle c;
  c.id = asInt(g("id"));
  c.uid = asS(g("uid"));
  c.customerName = asOptS(g("customer_name"));
  c.contact = asOptS(g("contact"));
  c.regNo = asOptS(g("reg_no"));
  c.vtype = asS(g("vtype"), "car");
  c.vehicleDesc = asOptS(g("vehicle_desc"));
  c.source = asS(g("source"), "manual");
  c.vehicleId = asIntN(g("vehicle_id"));
  c.lastServiceDate = asDate(g("last_service_date"));
  c.lastServiceKm = asIntN(g("last_service_km"));
  // 6 and 5000 are the same values care.h gives these members.
  c.serviceEveryMonths = asInt(g("service_every_months"), 6);
  c.serviceEveryKm = asInt(g("service_every_km"), 5000);
  c.nextServiceDate = asDate(g("next_service_date"));
  c.nextServiceKm = asIntN(g("next_service_km"));
  c.insuranceTill = asDate(g("insurance_till"));
  c.pucTill = asDate(g("puc_till"));
  c.rcTill = asDate(g("rc_till"));
  c.fitnessTill = asDate(g("fitness_till"));
  c.permitTill = asDate(g("permit_till"));
  c.taxTill = asDate(g("tax_till"));
  const JsonValue* remind = g("remind_on");
  // An absent or null remind_on keeps reminders on; only a stored value goes through asB, so
  // {"remind_on": false} turns them off.
  c.remindOn = (remind == nullptr || remind->isNull()) ? true : asB(remind);
  c.notes = asOptS(g("notes"));
  return c;
}

void CareVehicle::writeJson(JsonWriter& w) const {
  w.beginObject();
  w.field("id", id);
  w.field("uid", uid);
  w.field("customer_name", customerName);
  w.field("contact", contact);
  w.field("reg_no", regNo);
  w.field("vtype", vtype);
  w.field("vehicle_desc", vehicleDesc);
  w.field("source", source);
  w.field("vehicle_id", vehicleId);
  // Dates go out through dateStr and come in through asDate, under the same key names on both
  // sides.
  w.field("last_service_date", dateStr(lastServiceDate));
  w.field("last_service_km", lastServiceKm);
  w.field("service_every_months", serviceEveryMonths);
  w.field("service_every_km", serviceEveryKm);
  w.field("next_service_date", dateStr(nextServiceDate));
  w.field("next_service_km", nextServiceKm);
  w.field("insurance_till", dateStr(insuranceTill));
  w.field("puc_till", dateStr(pucTill));
  w.field("rc_till", dateStr(rcTill));
  w.field("fitness_till", dateStr(fitnessTill));
  w.field("permit_till", dateStr(permitTill));
  w.field("tax_till", dateStr(taxTill));
  w.field("remind_on", remindOn);
  w.field("notes", notes);
  w.endObject();
}

std::optional<Reminder> Reminder::fromJson(const JsonValue& o) {
  auto g = [&o](std::string_view k) { return o.find(k); };
  Reminder r;
  r.id = asInt(g("id"));
  r.uid = asS(g("uid"));
  // careId is a plain integer, so it is read with asInt rather than the asIntN used for optional
  // ids.
  r.careId = asInt(g("care_id"));
  r.what = asS(g("what"), "service");
  r.dueDate = asDate(g("due_date"));
  r.channel = asS(g("channel"), "whatsapp");
  // The fallbacks "service", "whatsapp" and "sent" match Reminder's member defaults in care.h.
  r.status = asS(g("status"), "sent");
  r.onDate = asDate(g("on_date"));
  r.note = asOptS(g("note"));
  return r;
}

void Reminder::writeJson(JsonWriter& w) const {
  w.beginObject();
  w.field("id", id);
  w.field("uid", uid);
  w.field("care_id", careId);
  w.field("what", what);
  w.field("due_date", dateStr(dueDate));
  w.field("channel", channel);
  w.field("status", status);
  w.field("on_date", dateStr(onDate));
  w.field("note", note);
  w.endObject();
}

std::string CareVehicle::toJson() const { return recordText(*this); }
std::string Reminder::toJson() const { return recordText(*this); }

}  // namespace motors
