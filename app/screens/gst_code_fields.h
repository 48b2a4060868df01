#pragma once

#include <QList>

#include <optional>

#include "app/app_export.h"
#include "core/records/gst_fields.h"

class QWidget;

namespace motors {

class FormField;

// The HSN/SAC, GST rate and cess of a part or a job line, offered only by a
// shop that bills with GST. Blank fields fall back to the part's or the
// shop's defaults.
struct APP_EXPORT GstCodeFields {
  FormField* hsn = nullptr;
  FormField* rate = nullptr;
  FormField* cess = nullptr;

  // Fields named prefix + ".hsn", ".gstRate", ".cess", filled from code.
  static GstCodeFields make(const QString& prefix, const GstCode& code);
  // A heading and the fields, appended to a form's rows and fields.
  void addTo(QList<QWidget*>& rows, QList<FormField*>& fields) const;
  // The code as typed, or none with the reason shown under the refused field.
  std::optional<GstCode> read() const;
};

}  // namespace motors
