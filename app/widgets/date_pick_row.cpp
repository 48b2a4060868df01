/*
 * Implements a form row that shows a date, and the calendar dialog it opens. An event filter on
 * the row's box opens a DatePickerDialog on a mouse release or on Space, Return or Enter. The
 * dialog starts at the row's date, or today's date when there is none. Accepting the dialog passes
 * the picked date to the owner's action. The row's own text changes only through setDate(). The
 * calendar icon is tinted into a pixmap, so it is re-tinted on each theme change.
 */
#include "app/widgets/date_pick_row.h"

#include <QCalendarWidget>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/i18n/i18n.h"
#include "app/theme/hud_metrics.h"
#include "app/theme/hud_theme.h"
#include "app/theme/icons.h"
#include "app/widgets/field_frame.h"

namespace motors {

DatePickRow::DatePickRow(const QString& label, std::optional<QDate> date, Action onPicked, QWidget* parent)
    : QWidget(parent), onPicked_(std::move(onPicked)) {
  // box_ starts without a parent; the FieldFrame's layout adopts it below.
  box_ = new QWidget;
  box_->setObjectName(QStringLiteral("date-box"));
  // WA_StyledBackground lets the style sheet paint this plain QWidget's background, matched by its
  // object name.
  box_->setAttribute(Qt::WA_StyledBackground);
  box_->setCursor(Qt::PointingHandCursor);
  // StrongFocus lets the box take keyboard focus, which the key handling in eventFilter needs.
  box_->setFocusPolicy(Qt::StrongFocus);
  box_->installEventFilter(this);
  text_ = new QLabel(box_);
  text_->setObjectName(QStringLiteral("date-text"));
  auto* icon = new QLabel(box_);
  auto paintIconNow = [this, icon] {
    icon->setPixmap(tintedIcon(hudIcon(QStringLiteral("calendar")), hud::kSmallIcon,
                               currentHudTheme().colors.muted, devicePixelRatioF()));
  };
  paintIconNow();
  // With this row as the connection's context, the connection ends when the row is destroyed, so
  // the lambda never touches a deleted icon.
  connect(&hudThemeNotifier(), &HudThemeNotifier::changed, this, paintIconNow);
  auto* row = new QHBoxLayout(box_);
  row->setContentsMargins(hud::kFieldPadding, 10, hud::kFieldPadding, 10);
  row->addWidget(text_, 1);
  row->addWidget(icon);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new FieldFrame(label, box_, this));
  // Giving focus to the row, for example by tabbing or through the label's buddy, lands on the
  // box.
  setFocusProxy(box_);
  setDate(date);
}

void DatePickRow::setDate(std::optional<QDate> date) {
  // An invalid date counts as no date, so the row shows "Select…" instead of an empty string.
  date_ = (date && date->isValid()) ? date : std::nullopt;
  text_->setText(displayText());
}

QString DatePickRow::displayText() const {
  // The fixed pattern zero-pads day and month and ignores the locale.
  return date_ ? date_->toString(QStringLiteral("dd/MM/yyyy")) : t("Select…");
}

QDialog* DatePickRow::openPicker() {
  auto* picker = new DatePickerDialog(date_.value_or(QDate::currentDate()), this);
  // Only acceptance reaches the action. Cancel or closing the dialog leaves the owner's date
  // untouched.
  connect(picker, &QDialog::accepted, this, [this, picker] {
    if (onPicked_) onPicked_(picker->selectedDate());
  });
  // open() shows the dialog window-modally and returns at once, so the choice arrives later
  // through the accepted signal.
  picker->open();
  return picker;
}

bool DatePickRow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == box_) {
    // The picker opens on release, not on press.
    if (event->type() == QEvent::MouseButtonRelease) {
      openPicker();
      // Returning true consumes the event so the box gets no further handling of it.
      return true;
    }
    if (event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) {
        openPicker();
        return true;
      }
    }
  }
  return QWidget::eventFilter(watched, event);
}

DatePickerDialog::DatePickerDialog(const QDate& initial, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("date-picker"));
  // Each openPicker() builds a fresh dialog that deletes itself once closed, so a returned pointer
  // must not be kept past that.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(t("Select date"));
  calendar_ = new QCalendarWidget(this);
  // A fixed English (US) locale gives the same month and day names whatever the system locale is.
  calendar_->setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
  calendar_->setDateRange(DatePickRow::firstDate(), DatePickRow::lastDate());
  calendar_->setSelectedDate(initial);
  calendar_->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
  calendar_->setGridVisible(false);
  // activated (a double-click or Enter on a day) accepts, just like OK.
  connect(calendar_, &QCalendarWidget::activated, this, &QDialog::accept);

  auto* title = new QLabel(t("Select date"), this);
  applyTextRole(title, TextRole::LabelMedium);
  auto* cancel = new QPushButton(t("Cancel"), this);
  cancel->setObjectName(QStringLiteral("date-picker-cancel"));
  cancel->setProperty("hudVariant", QStringLiteral("text"));
  auto* ok = new QPushButton(t("OK"), this);
  ok->setObjectName(QStringLiteral("date-picker-ok"));
  ok->setProperty("hudVariant", QStringLiteral("text"));
  ok->setDefault(true);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(cancel);
  buttons->addWidget(ok);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(hud::kPanelPadding, hud::kPanelPadding, hud::kPanelPadding, hud::kPanelPadding);
  layout->addWidget(title);
  layout->addWidget(calendar_);
  layout->addLayout(buttons);
}

QDate DatePickerDialog::selectedDate() const { return calendar_->selectedDate(); }

}  // namespace motors
