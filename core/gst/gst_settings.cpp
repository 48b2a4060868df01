/*
 * Reads and writes the shop's GST settings as the profile's "gst" JSON member. The writer stores
 * only members that differ from a default-constructed GstSettings. The reader falls back to those
 * same defaults for anything missing, so settings survive a write followed by a read, and a shop
 * that changed nothing stores no "gst" member at all.
 */
#include "core/gst/gst_settings.h"

#include "core/json/json_value.h"
#include "core/json/json_writer.h"
#include "core/json/read_rules.h"

namespace motors {

GstSettings readGstSettings(const JsonValue* v) {
  GstSettings s;
  if (v == nullptr || !v->isObject()) return s;
  // A default-constructed copy supplies every fallback, so the defaults are kept only in the
  // struct's initialisers.
  const GstSettings d;
  auto text = [v](const char* k, const std::string& def) {
    const JsonValue* m = v->find(k);
    // A member present as JSON null reads as the default, the same as a missing one.
    return m == nullptr || m->isNull() ? def : asS(m);
  };
  auto num = [v](const char* k, double def) { return asD(v->find(k), def); };
  s.state = text("state", d.state);
  s.composition = asB(v->find("composition"));
  s.inclusive = asB(v->find("inclusive"));
  s.partsRate = num("parts_rate", d.partsRate);
  s.labourRate = num("labour_rate", d.labourRate);
  s.marginRate = num("margin_rate", d.marginRate);
  s.commissionRate = num("commission_rate", d.commissionRate);
  s.labourSac = text("labour_sac", d.labourSac);
  s.commissionSac = text("commission_sac", d.commissionSac);
  s.invoicePrefix = text("invoice_prefix", d.invoicePrefix);
  // Entries of "cancelled" that are not objects are skipped; the "no" and "date" keys match the
  // ones the writer uses.
  if (const JsonValue* c = v->find("cancelled"); c && c->isArray()) {
    for (const JsonValue& e : c->asArray()) {
      if (!e.isObject()) continue;
      s.cancelled.push_back({asS(e.find("no")), asS(e.find("date"))});
    }
  }
  return s;
}

void writeGstSettings(JsonWriter& w, const GstSettings& s) {
  // An all-default value writes nothing, not even the "gst" key, and the reader's absent-member
  // path restores it.
  if (s.isDefault()) return;
  const GstSettings d;
  w.key("gst");
  w.beginObject();
  if (s.state != d.state) w.field("state", s.state);
  // Both flags default to false, so only true is ever written.
  if (s.composition) w.field("composition", true);
  if (s.inclusive) w.field("inclusive", true);
  if (s.partsRate != d.partsRate) w.field("parts_rate", s.partsRate);
  if (s.labourRate != d.labourRate) w.field("labour_rate", s.labourRate);
  if (s.marginRate != d.marginRate) w.field("margin_rate", s.marginRate);
  if (s.commissionRate != d.commissionRate) w.field("commission_rate", s.commissionRate);
  if (s.labourSac != d.labourSac) w.field("labour_sac", s.labourSac);
  if (s.commissionSac != d.commissionSac) w.field("commission_sac", s.commissionSac);
  if (s.invoicePrefix != d.invoicePrefix) w.field("invoice_prefix", s.invoicePrefix);
  if (!s.cancelled.empty()) {
    w.key("cancelled");
    w.beginArray();
    for (const CancelledInvoice& c : s.cancelled) {
      w.beginObject();
      w.field("no", c.number);
      w.field("date", c.date);
      w.endObject();
    }
    w.endArray();
  }
  w.endObject();
}

}  // namespace motors
