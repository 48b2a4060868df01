/*
 * Reads and writes the workshop's record kinds as JSON objects. Each fromJson takes every member
 * by key, substituting a default when it is missing, and each writeJson writes the same keys in a
 * fixed order; each toJson wraps writeJson through recordText. Only Job can fail to read, when its
 * payments member has the wrong shape.
 */
#include "core/records/workshop_records.h"

#include "core/records/record_io.h"

namespace motors {

std::optional<Part> Part::fromJson(const JsonValue& o) {
  auto g = [&o](std::string_view k) { return o.find(k); };
  Part p;
  p.id = asInt(g("id"));
  p.uid = asS(g("uid"));
  p.name = asS(g("name"));
  p.partNo = asOptS(g("part_no"));
  // Condition and unit default to "new" and "pcs" when absent; any other text is kept as read.
  p.condition = asS(g("condition"), "new");
  p.category = asOptS(g("category"));
  p.fits = asOptS(g("fits"));
  p.unit = asS(g("unit"), "pcs");
  p.stock = asD(g("stock"));
  p.reorderLevel = asD(g("reorder_level"));
  p.costPrice = asD(g("cost_price"));
  p.sellPrice = asD(g("sell_price"));
  p.location = asOptS(g("location"));
  // vendorId and sourceVehicleId stay unset when absent instead of becoming 0, unlike the id links
  // read with asInt.
  p.vendorId = asIntN(g("vendor_id"));
  p.sourceVehicleId = asIntN(g("source_vehicle_id"));
  p.publicOn = asB(g("public_on"));
  p.online = asB(g("online"));
  // The part's tax code is read by readGstCode and written by writeGstCode, the same pair JobPart
  // uses.
  p.gst = readGstCode(g("gst"));
  return p;
}

void Part::writeJson(JsonWriter& w) const {
  w.beginObject();
  w.field("id", id);
  w.field("uid", uid);
  w.field("name", name);
  w.field("part_no", partNo);
  w.field("condition", condition);
  w.field("category", category);
  w.field("fits", fits);
  w.field("unit", unit);
  w.field("stock", stock);
  w.field("reorder_level", reorderLevel);
  w.field("cost_price", costPrice);
  w.field("sell_price", sellPrice);
  w.field("location", location);
  w.field("vendor_id", vendorId);
  w.field("source_vehicle_id", sourceVehicleId);
  w.field("public_on", publicOn);
  w.field("online", online);
  writeGstCode(w, gst);
  w.endObject();
}

std::optional<PartMove> PartMove::fromJson(const JsonValue& o) {
  auto g = [&o](std::string_view k) { return o.find(k); };
  PartMove m;
  m.id = asInt(g("id"));
  m.uid = asS(g("uid"));
  m.partId = asInt(g("part_id"));
  // A move with no type reads as "receipt"; the text is kept as read, unchecked.
  m.mtype = asS(g("mtype"), "receipt");
  m.qty = asD(g("qty"));
  m.rate = asD(g("rate"));
  m.party = asOptS(g("party"));
  m.jobId = asIntN(g("job_id"));
  m.onDate = asDate(g("on_date"));
  m.note = asOptS(g("note"));
  m.gst = readGstInvoice(g("gst"));
  return m;
}

void PartMove::writeJson(JsonWriter& w) const {
  w.beginObject();
  w.field("id", id);
  w.field("uid", uid);
  w.field("part_id", partId);
  w.field("mtype", mtype);
  w.field("qty", qty);
  w.field("rate", rate);
  w.field("party", party);
  w.field("job_id", jobId);
  w.field("on_date", dateStr(onDate));
  w.field("note", note);
  writeGstInvoice(w, gst);
  w.endObject();
}

std::optional<Job> Job::fromJson(const JsonValue& o) {
  auto g = [&o](std::string_view k) { return o.find(k); };
  Job j;
  j.id = asInt(g("id"));
  j.uid = asS(g("uid"));
  j.jobNo = asOptS(g("job_no"));
  j.shareToken = asOptS(g("share_token"));
  j.customerName = asOptS(g("customer_name"));
  j.contact = asOptS(g("contact"));
  j.vehicleReg = asOptS(g("vehicle_reg"));
  j.vehicleDesc = asOptS(g("vehicle_desc"));
  j.odometer = asIntN(g("odometer"));
  j.complaints = asOptS(g("complaints"));
  // Status keeps the stored text, defaulting to "open", the same text newJob sets through
  // statusText.
  j.status = asS(g("status"), "open");
  j.labourCharge = asD(g("labour_charge"));
  j.discount = asD(g("discount"));
  j.paid = asD(g("paid"));
  j.inDate = asDate(g("in_date"));
  j.outDate = asDate(g("out_date"));
  j.notes = asOptS(g("notes"));
  // A missing or null payments member means no payments; a non-array, or any element that is not
  // an object, rejects the whole job. Within an element, members are read by the same lenient
  // helpers, so a missing amount, mode or date does not reject it.
  if (const JsonValue* p = g("payments"); p && !p->isNull()) {
    if (!p->isArray()) return std::nullopt;
    for (const JsonValue& e : p->asArray()) {
      if (!e.isObject()) return std::nullopt;
      JobPayment pay;
      pay.amount = asD(e.find("amount"));
      pay.mode = asOptS(e.find("mode"));
      pay.onDate = asDate(e.find("on_date"));
      j.payments.push_back(std::move(pay));
    }
  }
  j.gst = readGstInvoice(g("gst"));
  return j;
}

void Job::writeJson(JsonWriter& w) const {
  w.beginObject();
  w.field("id", id);
  w.field("uid", uid);
  w.field("job_no", jobNo);
  w.field("share_token", shareToken);
  w.field("customer_name", customerName);
  w.field("contact", contact);
  w.field("vehicle_reg", vehicleReg);
  w.field("vehicle_desc", vehicleDesc);
  w.field("odometer", odometer);
  w.field("complaints", complaints);
  w.field("status", status);
  w.field("labour_charge", labourCharge);
  w.field("discount", discount);
  w.field("paid", paid);
  w.field("in_date", dateStr(inDate));
  w.field("out_date", dateStr(outDate));
  w.field("notes", notes);
  // Payments are written only when there are some, so a job with none has no payments key; reading
  // that back gives an empty list again, so the record compares equal after a round trip.
  if (!payments.empty()) {
    w.key("payments");
    w.beginArray();
    for (const JobPayment& p : payments) {
      w.beginObject();
      w.field("amount", p.amount);
      w.field("mode", p.mode);
      w.field("on_date", dateStr(p.onDate));
      w.endObject();
    }
    w.endArray();
  }
  writeGstInvoice(w, gst);
  w.endObject();
}

std::optional<JobPart> JobPart::fromJson(const JsonValue& o) {
  auto g = [&o](std::string_view k) { return o.find(k); };
  JobPart p;
  p.id = asInt(g("id"));
  p.uid = asS(g("uid"));
  p.jobId = asInt(g("job_id"));
  // partId stays unset when absent; the line keeps its own name either way.
  p.partId = asIntN(g("part_id"));
  p.name = asS(g("name"));
  // qty defaults to 1 rather than 0, so a line with no quantity counts one unit; POLine reads its
  // qty the same way.
  p.qty = asD(g("qty"), 1);
  p.rate = asD(g("rate"));
  p.cost = asD(g("cost"));
  p.gst = readGstCode(g("gst"));
  return p;
}

void JobPart::writeJson(JsonWriter& w) const {
  w.beginObject();
  w.field("id", id);
  w.field("uid", uid);
  w.field("job_id", jobId);
  w.field("part_id", partId);
  w.field("name", name);
  w.field("qty", qty);
  w.field("rate", rate);
  w.field("cost", cost);
  writeGstCode(w, gst);
  w.endObject();
}

std::optional<Vendor> Vendor::fromJson(const JsonValue& o) {
  auto g = [&o](std::string_view k) { return o.find(k); };
  Vendor v;
  v.id = asInt(g("id"));
  v.uid = asS(g("uid"));
  v.name = asS(g("name"));
  v.phone = asOptS(g("phone"));
  v.address = asOptS(g("address"));
  v.gstin = asOptS(g("gstin"));
  v.notes = asOptS(g("notes"));
  return v;
}

void Vendor::writeJson(JsonWriter& w) const {
  w.beginObject();
  w.field("id", id);
  w.field("uid", uid);
  w.field("name", name);
  w.field("phone", phone);
  w.field("address", address);
  w.field("gstin", gstin);
  w.field("notes", notes);
  w.endObject();
}

std::optional<PurchaseOrder> PurchaseOrder::fromJson(const JsonValue& o) {
  auto g = [&o](std::string_view k) { return o.find(k); };
  PurchaseOrder p;
  p.id = asInt(g("id"));
  p.uid = asS(g("uid"));
  p.vendorId = asIntN(g("vendor_id"));
  p.poNo = asOptS(g("po_no"));
  p.date = asDate(g("date"));
  // Status defaults to "draft", the same text newPurchaseOrder sets.
  p.status = asS(g("status"), "draft");
  // The JSON key is "auto" while the field is isAuto; writeJson uses the same key, so the two must
  // change together.
  p.isAuto = asB(g("auto"));
  p.notes = asOptS(g("notes"));
  return p;
}

void PurchaseOrder::writeJson(JsonWriter& w) const {
  w.beginObject();
  w.field("id", id);
  w.field("uid", uid);
  w.field("vendor_id", vendorId);
  w.field("po_no", poNo);
  w.field("date", dateStr(date));
  w.field("status", status);
  w.field("auto", isAuto);
  w.field("notes", notes);
  w.endObject();
}

std::optional<POLine> POLine::fromJson(const JsonValue& o) {
  auto g = [&o](std::string_view k) { return o.find(k); };
  POLine l;
  l.id = asInt(g("id"));
  l.uid = asS(g("uid"));
  l.poId = asInt(g("po_id"));
  l.partId = asIntN(g("part_id"));
  l.name = asS(g("name"));
  l.qty = asD(g("qty"), 1);
  l.rate = asD(g("rate"));
  return l;
}

void POLine::writeJson(JsonWriter& w) const {
  w.beginObject();
  w.field("id", id);
  w.field("uid", uid);
  w.field("po_id", poId);
  w.field("part_id", partId);
  w.field("name", name);
  w.field("qty", qty);
  w.field("rate", rate);
  w.endObject();
}

std::optional<Expense> Expense::fromJson(const JsonValue& o) {
  auto g = [&o](std::string_view k) { return o.find(k); };
  Expense e;
  e.id = asInt(g("id"));
  e.uid = asS(g("uid"));
  // Category defaults to "other" when absent and is otherwise kept as read.
  e.category = asS(g("category"), "other");
  e.amount = asD(g("amount"));
  e.onDate = asDate(g("on_date"));
  e.note = asOptS(g("note"));
  return e;
}

void Expense::writeJson(JsonWriter& w) const {
  w.beginObject();
  w.field("id", id);
  w.field("uid", uid);
  w.field("category", category);
  w.field("amount", amount);
  w.field("on_date", dateStr(onDate));
  w.field("note", note);
  w.endObject();
}

// Each toJson builds a fresh string through recordText, which runs writeJson on a JsonWriter over
// it.
std::string Part::toJson() const { return recordText(*this); }
std::string PartMove::toJson() const { return recordText(*this); }
std::string Job::toJson() const { return recordText(*this); }
std::string JobPart::toJson() const { return recordText(*this); }
std::string Vendor::toJson() const { return recordText(*this); }
std::string PurchaseOrder::toJson() const { return recordText(*this); }
std::string POLine::toJson() const { return recordText(*this); }
std::string Expense::toJson() const { return recordText(*this); }

}  // namespace motors
