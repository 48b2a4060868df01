/*
 * Builds the GST block of the shop settings form and turns what is typed into it into a
 * GstSettings value. The constructor takes the store's current settings as base_, presets every
 * field from them, and places the hidden error labels. The form calls followGstin as its GSTIN
 * field changes, which shows or hides the details and moves the state picker. On save the form
 * calls collect, which clears old errors, checks the GSTIN and, only when one is given, the two
 * SACs and the invoice prefix, and returns either the new settings or none.
 */
#include "app/screens/shop_settings_gst.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <algorithm>

#include "app/i18n/i18n.h"
#include "app/theme/hud_theme.h"
#include "app/widgets/field_frame.h"
#include "core/gst/gstin.h"
#include "core/store/motor_store.h"

namespace motors {

namespace {

// The only rates any picker offers, in percent; each is also stored as its item's data, so callers
// read the number back rather than parse the label.
constexpr double kRates[] = {0, 5, 12, 18, 28};

QString fromStd(const std::string& s) { return QString::fromStdString(s); }

QLineEdit* lineEdit(const char* objectName, const std::string& value, QWidget* parent) {
  auto* e = new QLineEdit(fromStd(value), parent);
  e->setObjectName(QString::fromLatin1(objectName));
  return e;
}

}  // namespace

// findData matches the stored double exactly, so a rate outside kRates, such as 15, gets -1 and
// the picker falls back to the 18 item.
QComboBox* gstRatePicker(double current, QWidget* parent) {
  auto* box = new QComboBox(parent);
  for (double r : kRates) box->addItem(QStringLiteral("%1 %").arg(r), r);
  const int at = box->findData(current);
  box->setCurrentIndex(at >= 0 ? at : box->findData(18.0));
  return box;
}

// base_ keeps the settings as they were when the section was built; collect starts from it, so any
// field the form does not show keeps its stored value.
GstSettingsSection::GstSettingsSection(const MotorStore& store, QWidget* parent)
    : QWidget(parent), base_(store.gstSettings()) {
  setObjectName(QStringLiteral("shopSettings.gst"));
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  // The GSTIN error is added to the section's own column, outside details_, so hiding the details
  // never hides it.
  gstinError_ = errorLabel("shopSettings.gstinError");
  col->addWidget(gstinError_);

  details_ = new QWidget(this);
  auto* d = new QVBoxLayout(details_);
  d->setContentsMargins(0, 0, 0, 0);
  col->addWidget(details_);
  // Every labelled field goes into details_ inside a FieldFrame, with its label doubling as the
  // accessible name.
  auto add = [&](const QString& label, QWidget* field) {
    auto* frame = new FieldFrame(label, field, details_);
    field->setAccessibleName(label);
    d->addWidget(frame);
  };

  state_ = new QComboBox(details_);
  state_->setObjectName(QStringLiteral("shopSettings.state"));
  for (const std::string& code : gst::stateCodes())
    state_->addItem(fromStd(gst::stateLabel(code)), fromStd(code));
  // Starts on the state of the stored GSTIN; when no code matches, findData gives -1 and std::max
  // turns it into the first state.
  state_->setCurrentIndex(std::max(0, state_->findData(fromStd(gst::gstinState(store.shopGstin())))));
  // collect never reads this picker, so it only shows the state and changes only through
  // followGstin.
  state_->setEnabled(false);  // a GSTIN names its state
  add(t("State"), state_);

  composition_ = new QCheckBox(t("Composition scheme (bills of supply)"), details_);
  composition_->setObjectName(QStringLiteral("shopSettings.composition"));
  composition_->setChecked(base_.composition);
  d->addWidget(composition_);
  inclusive_ = new QCheckBox(t("Prices include GST"), details_);
  inclusive_->setObjectName(QStringLiteral("shopSettings.inclusive"));
  inclusive_->setChecked(base_.inclusive);
  d->addWidget(inclusive_);

  // Each rate picker is preset from base_ and named so it can be found by its object name.
  auto rate = [&](const char* name, double current, const QString& label) {
    QComboBox* box = gstRatePicker(current, details_);
    box->setObjectName(QString::fromLatin1(name));
    add(label, box);
    return box;
  };
  partsRate_ = rate("shopSettings.partsRate", base_.partsRate, t("GST on parts"));
  labourRate_ = rate("shopSettings.labourRate", base_.labourRate, t("GST on labour"));
  labourSac_ = lineEdit("shopSettings.labourSac", base_.labourSac, details_);
  add(t("SAC of labour"), labourSac_);
  labourSacError_ = errorLabel("shopSettings.labourSacError");
  d->addWidget(labourSacError_);
  marginRate_ = rate("shopSettings.marginRate", base_.marginRate, t("GST on the margin of used vehicles"));
  commissionRate_ = rate("shopSettings.commissionRate", base_.commissionRate, t("GST on consignment commission"));
  commissionSac_ = lineEdit("shopSettings.commissionSac", base_.commissionSac, details_);
  add(t("SAC of commission"), commissionSac_);
  commissionSacError_ = errorLabel("shopSettings.commissionSacError");
  d->addWidget(commissionSacError_);
  prefix_ = lineEdit("shopSettings.invoicePrefix", base_.invoicePrefix, details_);
  add(t("Invoice prefix of this device"), prefix_);
  prefixError_ = errorLabel("shopSettings.invoicePrefixError");
  d->addWidget(prefixError_);

  // Applies the stored GSTIN once, so visibility and state already match it before the form's
  // field first changes.
  followGstin(fromStd(store.shopGstin()));
}

QLabel* GstSettingsSection::errorLabel(const char* objectName) {
  auto* l = new QLabel(this);
  l->setObjectName(QString::fromLatin1(objectName));
  l->setWordWrap(true);
  l->setStyleSheet(QStringLiteral("color: %1").arg(currentHudTheme().colors.danger.name()));
  l->hide();
  return l;
}

// collect calls this first, so a field fixed since the last attempt loses its old message.
void GstSettingsSection::clearErrors() {
  for (QLabel* l : {gstinError_, labourSacError_, commissionSacError_, prefixError_}) {
    l->clear();
    l->hide();
  }
}

// An empty normalised GSTIN hides every detail field; the state moves only when gstinState gives a
// known code, otherwise it keeps its last value.
void GstSettingsSection::followGstin(const QString& text) {
  const std::string gstin = gst::normalGstin(text.toStdString());
  details_->setVisible(!gstin.empty());
  const int at = state_->findData(fromStd(gst::gstinState(gstin)));
  if (at >= 0) state_->setCurrentIndex(at);
}

std::optional<GstSettings> GstSettingsSection::collect(const QString& gstinText) {
  clearErrors();
  auto refuse = [](QLabel* at, const gst::Check& c) {
    at->setText(t(c.reason.c_str()));
    at->show();
  };
  const std::string gstin = gst::normalGstin(gstinText.toStdString());
  bool ok = true;
  // An empty GSTIN is not checked at all; a non-empty one that fails marks the result refused but
  // the other checks still run.
  if (!gstin.empty())
    if (gst::Check c = gst::validateGstin(gstin); !c) {
      refuse(gstinError_, c);
      ok = false;
    }
  // Copying base_ first keeps every GstSettings member this section has no field for.
  GstSettings s = base_;
  s.composition = composition_->isChecked();
  s.inclusive = inclusive_->isChecked();
  s.partsRate = partsRate_->currentData().toDouble();
  s.labourRate = labourRate_->currentData().toDouble();
  s.marginRate = marginRate_->currentData().toDouble();
  s.commissionRate = commissionRate_->currentData().toDouble();
  s.labourSac = labourSac_->text().trimmed().toStdString();
  s.commissionSac = commissionSac_->text().trimmed().toStdString();
  // The prefix is trimmed and upper-cased before it is checked and saved, so " ab " is checked and
  // stored as "AB".
  s.invoicePrefix = prefix_->text().trimmed().toUpper().toStdString();
  if (!gstin.empty()) {
    // All three checks run rather than stopping at the first refusal, so each bad field shows its
    // reason in the same attempt.
    const std::pair<QLabel*, gst::Check> checks[] = {{labourSacError_, gst::validateHsn(s.labourSac)},
                                                     {commissionSacError_, gst::validateHsn(s.commissionSac)},
                                                     {prefixError_, gst::validatePrefix(s.invoicePrefix)}};
    for (const auto& [label, c] : checks)
      if (!c) {
        refuse(label, c);
        ok = false;
      }
  } else {
    // Without a GSTIN the section is hidden: what it holds stays as it was.
    s = base_;
  }
  // By this point every check has run, so a GSTIN refusal and field refusals are shown together
  // before none is returned.
  if (!ok) return std::nullopt;
  return s;
}

}  // namespace motors
