/*
 * Reads and writes the optional "gst" member of a record, either a tax code or an invoice. Readers
 * give an empty value for anything but an object. Writers skip the key entirely when empty() says
 * nothing is set, and inside it put only the members that are set.
 */
#include "core/records/gst_fields.h"

#include "core/json/json_value.h"
#include "core/records/record_io.h"

namespace motors {

namespace {

// Keeps a stored 0 apart from unset: {"rate": 0} gives 0, while {"rate": null} or no key gives
// nullopt.
std::optional<double> optNumber(const JsonValue* v) {
  if (v == nullptr || v->isNull()) return std::nullopt;
  return asD(v);
}

}  // namespace

GstCode readGstCode(const JsonValue* v) {
  GstCode c;
  if (v == nullptr || !v->isObject()) return c;
  c.hsn = asS(v->find("hsn"));
  c.rate = optNumber(v->find("rate"));
  c.cess = optNumber(v->find("cess"));
  return c;
}

GstInvoice readGstInvoice(const JsonValue* v) {
  GstInvoice i;
  if (v == nullptr || !v->isObject()) return i;
  i.number = asS(v->find("invoice_no"));
  i.date = asDate(v->find("invoice_date"));
  i.customerGstin = asS(v->find("customer_gstin"));
  i.placeOfSupply = asS(v->find("place_of_supply"));
  i.cancelled = asB(v->find("cancelled"));
  return i;
}

void writeGstCode(JsonWriter& w, const GstCode& c) {
  if (c.empty()) return;
  w.key("gst");
  w.beginObject();
  if (!c.hsn.empty()) w.field("hsn", c.hsn);
  if (c.rate) w.field("rate", *c.rate);
  if (c.cess) w.field("cess", *c.cess);
  w.endObject();
}

void writeGstInvoice(JsonWriter& w, const GstInvoice& i) {
  if (i.empty()) return;
  w.key("gst");
  w.beginObject();
  if (!i.number.empty()) w.field("invoice_no", i.number);
  if (i.date) w.field("invoice_date", *dateStr(i.date));
  if (!i.customerGstin.empty()) w.field("customer_gstin", i.customerGstin);
  if (!i.placeOfSupply.empty()) w.field("place_of_supply", i.placeOfSupply);
  // Only true is written, so an invoice in force carries no cancelled key.
  if (i.cancelled) w.field("cancelled", true);
  w.endObject();
}

}  // namespace motors
