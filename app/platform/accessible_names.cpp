#include "app/platform/accessible_names.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QPointer>
#include <QScrollBar>
#include <QWidget>

#include "app/i18n/i18n.h"

namespace motors {

namespace {

// Marks a name this filter gave, so it follows later tool tip changes.
const char* kDerived = "motors.derivedAccessibleName";

bool isControlRole(QAccessible::Role role) {
  switch (role) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::SpinBox:
    case QAccessible::Slider:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::ButtonDropGrid:
    case QAccessible::PageTab:
    case QAccessible::Link:
      return true;
    default:
      return false;
  }
}

QString fallbackName(QWidget* w) {
  if (!w->toolTip().isEmpty()) return w->toolTip();
  // The clear button Qt adds inside a search field.
  if (w->inherits("QLineEditIconButton")) return t("Clear");
  if (auto* edit = qobject_cast<QLineEdit*>(w)) return edit->placeholderText();
  if (auto* combo = qobject_cast<QComboBox*>(w)) {
    if (combo->lineEdit()) return combo->lineEdit()->placeholderText();
  }
  return {};
}

void nameIfNeeded(QWidget* w) {
  // A name this filter gave and nobody replaced since follows the tool tip.
  const bool derived = !w->accessibleName().isEmpty() && w->property(kDerived).toString() == w->accessibleName();
  if (!derived && !w->accessibleName().isEmpty()) return;
  if (!isAccessibleControl(w)) return;
  if (derived) w->setAccessibleName(QString());
  if (!announcedName(w).isEmpty()) {
    w->setProperty(kDerived, QVariant());
    return;
  }
  const QString name = fallbackName(w);
  if (name.isEmpty()) return;
  w->setAccessibleName(name);
  w->setProperty(kDerived, name);
}

class NameFilter : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::Polish:
      case QEvent::ToolTipChange:
        if (watched->isWidgetType()) nameIfNeeded(static_cast<QWidget*>(watched));
        break;
      default:
        break;
    }
    return false;
  }
};

}  // namespace

bool isAccessibleControl(const QWidget* widget) {
  if (!widget || widget->isWindow()) return false;
  // Scroll areas and their bars are containers and parts, not controls of their own.
  if (qobject_cast<const QAbstractScrollArea*>(widget) && !qobject_cast<const QAbstractButton*>(widget) &&
      !widget->inherits("QTextEdit") && !widget->inherits("QPlainTextEdit"))
    return false;
  if (qobject_cast<const QScrollBar*>(widget)) return false;
  if (qobject_cast<const QAbstractButton*>(widget)) return true;
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(const_cast<QWidget*>(widget));
  if (iface && isControlRole(iface->role())) return true;
  return (widget->focusPolicy() & Qt::TabFocus) && !widget->focusProxy();
}

QString announcedName(QWidget* widget) {
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
  return iface ? iface->text(QAccessible::Name).trimmed() : QString();
}

void ensureAccessibleNames() {
  static QPointer<QObject> installed;
  auto* app = QCoreApplication::instance();
  if (!app || installed) return;
  installed = new NameFilter(app);
  app->installEventFilter(installed);
}

}  // namespace motors
