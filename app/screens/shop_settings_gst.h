#pragma once

#include <QPointer>
#include <QWidget>

#include <optional>
#include <string>

#include "app/app_export.h"
#include "core/gst/gst_settings.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace motors {

class MotorStore;

// The GST part of the shop settings form: shown only once a GSTIN is typed.
// Every refusal is shown under the field it concerns, with its reason.
class APP_EXPORT GstSettingsSection : public QWidget {
  Q_OBJECT
 public:
  GstSettingsSection(const MotorStore& store, QWidget* parent = nullptr);

  // Follows the GSTIN field: the rest of the section shows only with one,
  // and the state follows a complete GSTIN.
  void followGstin(const QString& gstin);
  // The settings as typed, or none (with the reason shown at its field) when
  // one is refused; the GSTIN is the form's.
  std::optional<GstSettings> collect(const QString& gstin);

 private:
  QLabel* errorLabel(const char* objectName);
  void clearErrors();

  GstSettings base_;
  QWidget* details_ = nullptr;
  QLabel* gstinError_ = nullptr;
  QComboBox* state_ = nullptr;
  QCheckBox* composition_ = nullptr;
  QCheckBox* inclusive_ = nullptr;
  QComboBox *partsRate_ = nullptr, *labourRate_ = nullptr, *marginRate_ = nullptr, *commissionRate_ = nullptr;
  QLineEdit *labourSac_ = nullptr, *commissionSac_ = nullptr, *prefix_ = nullptr;
  QLabel *labourSacError_ = nullptr, *commissionSacError_ = nullptr, *prefixError_ = nullptr;
};

// The rates a GST line may have, for pickers: 0, 5, 12, 18, 28.
APP_EXPORT QComboBox* gstRatePicker(double current, QWidget* parent);

}  // namespace motors
