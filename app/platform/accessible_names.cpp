/*
 * Gives controls an accessible name when a screen reader would announce none, taken from the tool
 * tip, a search field's clear button, or a field's placeholder, and makes flagged checkable
 * buttons read as page tabs. ensureAccessibleNames installs one application-wide event filter that
 * runs nameIfNeeded on every widget's Polish and ToolTipChange events. A name the filter derives
 * is also stored in the kDerived property, so a later tool tip change replaces it while a name set
 * by anyone else stays. markAsTab installs a factory once and flags the button with kTab, so the
 * factory hands that button a TabButtonInterface.
 */
#include "app/platform/accessible_names.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAccessible>
#include <QAccessibleWidget>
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
const char* kTab = "motors.accessibleTab";

// A checkable button that stands for a tab. Qt's own interface calls it a
// check box whose Toggle action only checks it: the page never changes.
class TabButtonInterface : public QAccessibleWidget {
 public:
  // The PageTab role replaces the check box role Qt gives a checkable button.
  explicit TabButtonInterface(QAbstractButton* button) : QAccessibleWidget(button, QAccessible::PageTab) {}

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name) {
      const QString name = widget()->accessibleName();
      // Without an explicit accessible name, the button's visible text is read.
      return name.isEmpty() ? button()->text() : name;
    }
    return QAccessibleWidget::text(t);
  }

  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    // The checked state is reported as selection, the way one tab of a set is read, not as a
    // ticked box.
    s.checkable = false;
    s.checked = false;
    s.selectable = true;
    s.selected = button()->isChecked();
    return s;
  }

  // Press is offered ahead of the inherited actions, and Toggle is handled as a press below.
  QStringList actionNames() const override { return QStringList{pressAction()} + QAccessibleWidget::actionNames(); }

  void doAction(const QString& name) override {
    if (name == pressAction() || name == toggleAction()) {
      // A click, unlike setChecked, emits clicked, so whatever switches the page on a click runs;
      // a disabled tab ignores the action.
      if (button()->isEnabled()) button()->click();
      return;
    }
    QAccessibleWidget::doAction(name);
  }

 private:
  QAbstractButton* button() const { return static_cast<QAbstractButton*>(widget()); }
};

QAccessibleInterface* tabButtonFactory(const QString&, QObject* object) {
  // Returning null lets Qt build its usual interface for every object not flagged by markAsTab.
  if (!object || !object->property(kTab).toBool()) return nullptr;
  auto* button = qobject_cast<QAbstractButton*>(object);
  return button ? new TabButtonInterface(button) : nullptr;
}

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
  // Cleared first so announcedName below reports what the widget's own text gives, not the old
  // derived name.
  if (derived) w->setAccessibleName(QString());
  if (!announcedName(w).isEmpty()) {
    // The widget's own text names it, so no name is set and the mark is dropped.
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
    // The event is never consumed; the filter only watches.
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
  // Every button counts as a control, whatever role its interface reports.
  if (qobject_cast<const QAbstractButton*>(widget)) return true;
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(const_cast<QWidget*>(widget));
  if (iface && isControlRole(iface->role())) return true;
  // Otherwise a widget reached by Tab counts, unless it forwards focus to a proxy, which then is
  // the control.
  return (widget->focusPolicy() & Qt::TabFocus) && !widget->focusProxy();
}

QString announcedName(QWidget* widget) {
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
  return iface ? iface->text(QAccessible::Name).trimmed() : QString();
}

void markAsTab(QAbstractButton* button) {
  // The factory is installed once per process, the first time any button is marked.
  static const bool installed = [] {
    QAccessible::installFactory(&tabButtonFactory);
    return true;
  }();
  (void)installed;
  button->setProperty(kTab, true);
  // An interface made before (a tool tip set first asks for one) would stay a check box.
  if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(button); made && made->role() != QAccessible::PageTab)
    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

void ensureAccessibleNames() {
  static QPointer<QObject> installed;
  auto* app = QCoreApplication::instance();
  if (!app || installed) return;
  // Parented to the application so it lives as long as the app; the QPointer becomes null if the
  // filter is deleted, and a later call then installs a new one.
  installed = new NameFilter(app);
  app->installEventFilter(installed);
}

}  // namespace motors
