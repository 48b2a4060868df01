/*
 * Opens the form sheet for a new appointment and saves the result to the store. One shared
 * AppointmentSheet, captured by the build and save callbacks and by the discard check, holds the
 * working AppointmentForm and guarded pointers to the fields. build makes the widgets once; save
 * copies the field values into a copy of the form, lets appointmentFromForm validate it, and adds
 * the appointment to the store. The tab order, discard check and focus are set after showFormSheet
 * and rely on build having made the widgets by then.
 */
#include "app/screens/appointment_form.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

#include "app/i18n/i18n.h"
#include "app/screens/care_pieces.h"
#include "app/widgets/date_pick_row.h"
#include "app/theme/hud_metrics.h"
#include "app/widgets/field_frame.h"
#include "app/widgets/form_guards.h"
#include "app/widgets/form_sheet.h"
#include "core/format/format.h"
#include "core/front_desk/front_desk.h"
#include "core/store/motor_store.h"

namespace motors {

namespace {

[[maybe_unused]] const char* const kSlotTexts[] = {tr_noop("Morning"), tr_noop("Afternoon"), tr_noop("Evening")};

struct AppointmentSheet {
  AppointmentForm form;
  QPointer<QComboBox> kind, slot;
  QPointer<QLineEdit> name, contact, vehicle;
  QPointer<DatePickRow> date;
  QPointer<QLabel> error;
  QList<QWidget*> widgets;
  QList<QWidget*> tabOrder;

  // Joins the field values with U+001F into one string that the discard check compares before and
  // after; an unset date adds an empty part.
  QString state() const {
    return QStringList{kind->currentText(), name->text(), contact->text(), vehicle->text(),
                       date->date() ? date->date()->toString(Qt::ISODate) : QString(), slot->currentText()}
        .join(QChar(0x1f));
  }
};

QWidget* framed(const QString& label, QWidget* field) {
  field->setAccessibleName(label);
  return new FieldFrame(label, field);
}

QLineEdit* lineField(const QString& name) {
  auto* edit = new QLineEdit;
  edit->setObjectName(name);
  return edit;
}

}  // namespace

FormSheet* showAppointmentForm(QWidget* screen, MotorStore& store) {
  auto st = std::make_shared<AppointmentSheet>();
  st->form = AppointmentForm::fresh(LocalDateTime::now());

  auto build = [st](FormSheet& sheet) -> QList<QWidget*> {
    AppointmentSheet& s = *st;
    // Widgets are made on the first call only; later calls return the same widgets, so typed text
    // survives.
    if (s.widgets.isEmpty()) {
      s.kind = new QComboBox;
      s.kind->setObjectName(QStringLiteral("appointment.form.kind"));
      for (std::string_view k : appointmentKinds)
        s.kind->addItem(t(appointmentKindLabel(k)), QString::fromUtf8(k.data(), static_cast<int>(k.size())));
      // findData gives -1 for a kind that is not listed; max then selects the first entry.
      s.kind->setCurrentIndex(std::max(0, s.kind->findData(QString::fromStdString(s.form.kind))));
      s.name = lineField(QStringLiteral("appointment.form.name"));
      s.contact = lineField(QStringLiteral("appointment.form.contact"));
      s.contact->setInputMethodHints(Qt::ImhDialableCharactersOnly);
      s.vehicle = lineField(QStringLiteral("appointment.form.vehicle"));
      // The date callback captures only a weak pointer and does nothing once the shared state is
      // gone.
      std::weak_ptr<AppointmentSheet> weak = st;
      s.date = new DatePickRow(t("Preferred date"), toQDate(s.form.prefDate), [weak, &sheet](const QDate& d) {
        auto f = weak.lock();
        if (!f) return;
        // The date goes straight into the form, because save reads only the other fields from the
        // widgets.
        f->form.prefDate = fromQDate(d);
        f->date->setDate(d);
        sheet.refresh();
      });
      s.date->setObjectName(QStringLiteral("appointment.form.date"));
      s.date->setAccessibleName(t("Preferred date"));
      s.slot = new QComboBox;
      s.slot->setObjectName(QStringLiteral("appointment.form.slot"));
      for (std::string_view k : appointmentSlots)
        s.slot->addItem(t(capWord(k)), QString::fromUtf8(k.data(), static_cast<int>(k.size())));
      s.slot->setCurrentIndex(std::max(0, s.slot->findData(QString::fromStdString(s.form.slot))));
      s.error = fieldError(QStringLiteral("appointment.form.error"));
      // The name's error sits under the name: no empty row while there is none.
      auto* nameBox = new QWidget;
      auto* nameColumn = new QVBoxLayout(nameBox);
      nameColumn->setContentsMargins(0, 0, 0, 0);
      nameColumn->setSpacing(hud::kFieldLabelGap);
      nameColumn->addWidget(framed(t("Customer name"), s.name));
      nameColumn->addWidget(s.error);
      s.error->hide();
      capText(s.name, kNameChars);
      capText(s.contact, kNameChars);
      s.widgets << framed(t("Kind"), s.kind) << nameBox << framed(t("Contact"), s.contact) << framed(t("Vehicle / notes"), s.vehicle) << s.date
                << framed(t("Slot"), s.slot);
      s.tabOrder = {s.kind, s.name, s.contact, s.vehicle, s.date, s.slot, sheet.saveButton()};
    }
    return s.widgets;
  };

  auto save = [st, &store](FormSheet&) {
    AppointmentSheet& s = *st;
    // Works on a copy, so a rejected save leaves the sheet's form untouched; prefDate is already
    // set by the date callback.
    AppointmentForm f = s.form;
    f.kind = s.kind->currentData().toString().toStdString();
    f.name = s.name->text().toStdString();
    f.contact = s.contact->text().toStdString();
    f.vehicleDesc = s.vehicle->text().toStdString();
    f.slot = s.slot->currentData().toString().toStdString();
    // Any rejection by appointmentFromForm is reported as a missing name, the only message this
    // form shows.
    std::optional<Appointment> a = appointmentFromForm(f);
    if (!a) {
      showFieldError(s.error, s.name, t("Enter the customer name."));
      return false;
    }
    store.addAppointment(*a);
    return true;
  };

  FormSheet* sheet = showFormSheet(screen, build, save, t("New appointment"));
  sheet->setObjectName(QStringLiteral("appointment.form"));
  // Chains neighbours: kind to name, name to contact, and so on up to the sheet's save button.
  for (qsizetype i = 1; i < st->tabOrder.size(); ++i) QWidget::setTabOrder(st->tabOrder[i - 1], st->tabOrder[i]);
  // The discard prompt compares the joined field values from state().
  askBeforeDiscarding(sheet, [st] { return st->state(); });
  st->kind->setFocus(Qt::OtherFocusReason);
  return sheet;
}

}  // namespace motors
