/*
 * Makes HSN, GST rate and cess fields under one name prefix, appends them after a GST heading, and
 * reads them back into a GstCode. Reading checks each non-blank value with the gst validators and
 * puts the reason under every field it refuses.
 */
#include "app/screens/gst_code_fields.h"

#include <QWidget>

#include "app/i18n/i18n.h"
#include "app/screens/workshop_forms.h"
#include "core/gst/gstin.h"

namespace motors {

namespace {

// An unset percentage is shown as a blank field.
QString percentText(const std::optional<double>& p) { return p ? QString::number(*p) : QString(); }

// A blank field is unset; anything else must read as a number.
bool readPercent(const FormField* f, std::optional<double>& out) {
  const QString text = f->text().trimmed();
  if (text.isEmpty()) return true;
  bool ok = false;
  const double v = text.toDouble(&ok);
  if (!ok) return false;
  out = v;
  return true;
}

}  // namespace

GstCodeFields GstCodeFields::make(const QString& prefix, const GstCode& code) {
  GstCodeFields f;
  f.hsn = textField(t("HSN code"), prefix + QStringLiteral(".hsn"), QString::fromStdString(code.hsn), 8);
  f.rate = numberField(t("GST rate (%)"), prefix + QStringLiteral(".gstRate"), percentText(code.rate), true);
  f.cess = numberField(t("Cess (%)"), prefix + QStringLiteral(".cess"), percentText(code.cess), true);
  return f;
}

void GstCodeFields::addTo(QList<QWidget*>& rows, QList<FormField*>& fields) const {
  rows << formHeading(QStringLiteral("🧾 ") + t("GST")) << hsn << besideEachOther(rate, cess);
  fields << hsn << rate << cess;
}

std::optional<GstCode> GstCodeFields::read() const {
  GstCode code;
  // All three fields are checked even after one fails, so every refused field shows its reason at
  // the same time.
  bool ok = true;
  code.hsn = hsn->text().trimmed().toStdString();
  // A blank HSN skips validation and is stored as an empty string.
  if (!code.hsn.empty())
    if (gst::Check c = gst::validateHsn(code.hsn); !c) {
      hsn->setError(t(c.reason.c_str()));
      ok = false;
    }
  if (!readPercent(rate, code.rate)) {
    rate->setError(t("The GST rate is 0, 5, 12, 18 or 28 %."));
    ok = false;
  } else if (code.rate) {
    if (gst::Check c = gst::validateRate(*code.rate); !c) {
      rate->setError(t(c.reason.c_str()));
      ok = false;
    }
  }
  if (!readPercent(cess, code.cess)) {
    cess->setError(t("The cess is a percentage from 0 to 100."));
    ok = false;
  } else if (code.cess) {
    if (gst::Check c = gst::validateCess(*code.cess); !c) {
      cess->setError(t(c.reason.c_str()));
      ok = false;
    }
  }
  if (!ok) return std::nullopt;
  return code;
}

}  // namespace motors
