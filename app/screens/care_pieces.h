#pragma once

// Pieces shared by the front desk screens (customer care, calendar,
// appointments, enquiries): the floating add button, cards that open on a
// click, small buttons and the texts of the care engine's tables.

#include <QDate>
#include <QPushButton>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "app/app_export.h"
#include "app/screens/list_pieces.h"
#include "core/time/local_date_time.h"

class QLabel;

namespace motors {

// The round-cornered add button floating over the bottom right corner of its
// parent; it follows the parent's size and stays above its other children.
class APP_EXPORT FloatingButton : public QPushButton {
  Q_OBJECT
 public:
  FloatingButton(const QIcon& icon, const QString& text, QWidget* parent);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void place();
};

// A list card that opens something when clicked or when Enter or Space is
// pressed while it has the focus.
class APP_EXPORT OpenableCard : public ListCard {
  Q_OBJECT
 public:
  explicit OpenableCard(std::optional<QColor> tint = std::nullopt, QWidget* parent = nullptr);

 signals:
  void activated();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
};

// A small button of a card's action row: its text is also its accessible name.
// variant: "", "outlined" or "text".
APP_EXPORT QPushButton* cardButton(const QString& text, const QString& objectName, const char* variant,
                                   QWidget* parent = nullptr);
// An icon-only button; its tool tip is its accessible name.
APP_EXPORT QPushButton* iconButton(const QString& icon, const QString& toolTip, const QString& objectName,
                                   QWidget* parent = nullptr);

// "in 5 days", "today", "overdue by 3 days" in the user's language.
APP_EXPORT QString dueWhenText(int64_t days);
// The translated label of a care kind ("Insurance"), or the key itself.
APP_EXPORT QString careKindText(const std::string& what);
// The store's translator for texts the core puts together.
APP_EXPORT std::string translateUtf8(const std::string& english);

}  // namespace motors

namespace motors {

class FormSheet;

// Esc, or a click on the dimmed window around the sheet, asks before closing
// once what state() returns differs from what it returned when this was called.
APP_EXPORT void askBeforeDiscarding(FormSheet* sheet, std::function<QString()> state);

// A red line under a form field, hidden until it has a message.
APP_EXPORT QLabel* fieldError(const QString& objectName, QWidget* parent = nullptr);
APP_EXPORT void showFieldError(QLabel* error, QWidget* field, const QString& text);

// QDate and the core's local dates.
APP_EXPORT std::optional<QDate> toQDate(const OptDate& d);
APP_EXPORT OptDate fromQDate(const std::optional<QDate>& d);

}  // namespace motors
