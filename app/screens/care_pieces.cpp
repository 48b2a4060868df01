/*
 * Holds the front desk's shared widgets and helpers. A floating button keeps itself in its
 * parent's bottom-right corner by watching the parent's resizes. Cards emit activated on a click
 * inside them or on Enter/Space. Small factories build card and icon buttons. A discard guard,
 * fixed to a form sheet, swallows Esc and outside clicks once the form's state string has changed
 * and asks for confirmation. Field-error labels and conversions between QDate and the core's
 * LocalDateTime dates round it off.
 */
#include "app/screens/care_pieces.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>

#include "app/i18n/i18n.h"
#include "app/platform/dialogs.h"
#include "app/widgets/form_sheet.h"
#include "app/theme/hud_metrics.h"
#include "app/theme/hud_theme.h"
#include "app/theme/icons.h"
#include "core/care/care.h"

namespace motors {

namespace {

constexpr int kFabMargin = 20;
constexpr int kIconButton = 20;

// Texts the core puts together from its tables and templates; listed here so
// that the catalogue check asks for their translations.
[[maybe_unused]] const char* const kCoreTexts[] = {
    tr_noop("Service"),
    tr_noop("Insurance"),
    tr_noop("PUC (pollution) certificate"),
    tr_noop("RC (registration)"),
    tr_noop("Fitness certificate"),
    tr_noop("Permit"),
    tr_noop("Road tax"),
    tr_noop("vehicle"),
    tr_noop("Namaste {name}, your {vehicle} is due for service on {date}. Book a slot with us — {shop} {phone}"),
    tr_noop("Namaste {name}, your {vehicle} was due for service on {date}. Book a slot with us — {shop} {phone}"),
    tr_noop("Namaste {name}, the {what} of your {vehicle} expires on {date}. We can renew it for you — {shop} {phone}"),
    tr_noop("Namaste {name}, the {what} of your {vehicle} expired on {date}. We can renew it for you — {shop} {phone}"),
    tr_noop("Overdue"),
    tr_noop("Return to owner by"),
    tr_noop("morning"),
    tr_noop("afternoon"),
    tr_noop("evening"),
    tr_noop("Periodic service"),
    tr_noop("Repair"),
    tr_noop("Insurance renewal"),
    tr_noop("PUC (pollution) check"),
    tr_noop("RC / papers work"),
    tr_noop("Other"),
    tr_noop("Direct link"),
    tr_noop("WhatsApp"),
    tr_noop("Marketplace (/discover)"),
    tr_noop("Facebook"),
    tr_noop("Instagram"),
    tr_noop("Google"),
    tr_noop("Test drive"),
    tr_noop("Showroom visit"),
    tr_noop("Inspection"),
    tr_noop("Namaste"),
    // Reminder channels as they are stored.
    tr_noop("whatsapp"),
    tr_noop("call"),
    tr_noop("sms"),
};

}  // namespace

// Watching the parent from construction lets the button re-place itself whenever the parent is
// resized.
FloatingButton::FloatingButton(const QIcon& icon, const QString& text, QWidget* parent) : QPushButton(icon, text, parent) {
  setAccessibleName(text);
  setCursor(Qt::PointingHandCursor);
  setIconSize(QSize(kIconButton, kIconButton));
  if (parent) parent->installEventFilter(this);
  place();
}

bool FloatingButton::eventFilter(QObject* watched, QEvent* event) {
  // Passes every event on unchanged. It only reacts to the parent's own resize.
  if (watched == parentWidget() && event->type() == QEvent::Resize) place();
  return QPushButton::eventFilter(watched, event);
}

void FloatingButton::place() {
  QWidget* p = parentWidget();
  if (!p) return;
  const QSize size = sizeHint();
  // The button sits kFabMargin from the right and bottom edges at its hint size. With a 800×600
  // parent and a 160×48 hint it goes to (620, 532). Raise keeps it above the list under it.
  move(p->width() - size.width() - kFabMargin, p->height() - size.height() - kFabMargin);
  resize(size);
  raise();
}

OpenableCard::OpenableCard(std::optional<QColor> tint, QWidget* parent) : ListCard(tint, parent) {
  setCursor(Qt::PointingHandCursor);
}

void OpenableCard::mouseReleaseEvent(QMouseEvent* event) {
  // Activates only when the release is still inside the card, so pressing and then dragging off
  // the card does not open it.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    emit activated();
    return;
  }
  ListCard::mouseReleaseEvent(event);
}

void OpenableCard::keyPressEvent(QKeyEvent* event) {
  // Keyboard activation matches the click. Other keys go on to ListCard.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
    emit activated();
    return;
  }
  ListCard::keyPressEvent(event);
}

QPushButton* cardButton(const QString& text, const QString& objectName, const char* variant, QWidget* parent) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(objectName);
  b->setAccessibleName(text);
  // A null or empty variant sets no hudVariant property, so the button keeps the default style.
  if (variant && *variant) b->setProperty("hudVariant", QString::fromLatin1(variant));
  b->setCursor(Qt::PointingHandCursor);
  return b;
}

QPushButton* iconButton(const QString& icon, const QString& toolTip, const QString& objectName, QWidget* parent) {
  auto* b = new QPushButton(parent);
  b->setObjectName(objectName);
  b->setToolTip(toolTip);
  b->setAccessibleName(toolTip);
  b->setProperty("hudVariant", QStringLiteral("text"));
  b->setProperty("icon", icon);
  // The tint uses the theme colour current at creation; the icon name is also kept in the "icon"
  // property.
  b->setIcon(QIcon(tintedIcon(hudIcon(icon), kIconButton, currentHudTheme().colors.text, b->devicePixelRatioF())));
  b->setIconSize(QSize(kIconButton, kIconButton));
  b->setCursor(Qt::PointingHandCursor);
  return b;
}

QString dueWhenText(int64_t days) {
  // A negative count reads as overdue with its absolute value: -3 gives "overdue by 3 days".
  if (days < 0) return t("overdue by {n} days").replace(QStringLiteral("{n}"), QString::number(-days));
  if (days == 0) return t("today");
  return t("in {n} days").replace(QStringLiteral("{n}"), QString::number(days));
}

QString careKindText(const std::string& what) { return t(careWhatLabel(what)); }

std::string translateUtf8(const std::string& english) { return t(english).toStdString(); }

}  // namespace motors

namespace motors {

namespace {

// Watches a sheet for the ways it can be dismissed without Save.
class DiscardGuard : public QObject {
 public:
  // Parented to the sheet, so it is deleted with it. initial_ is the state at construction, the
  // baseline every later check compares against.
  DiscardGuard(FormSheet* sheet, std::function<QString()> state)
      : QObject(sheet), sheet_(sheet), state_(std::move(state)), initial_(state_()) {
    sheet->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Only events for the watched sheet are handled. Everything else passes through.
    if (watched != sheet_) return false;
    bool dismissing = false;
    if (event->type() == QEvent::KeyPress) {
      dismissing = static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape;
    } else if (event->type() == QEvent::MouseButtonPress) {
      auto* panel = sheet_->findChild<QWidget*>(QStringLiteral("form-sheet-panel"));
      // A press outside the "form-sheet-panel" child counts as dismissing. Without that child, no
      // click does.
      dismissing = panel && !panel->geometry().contains(static_cast<QMouseEvent*>(event)->position().toPoint());
    }
    // With no change since the start, the event goes on and the sheet closes as it normally would.
    if (!dismissing || state_() == initial_) return false;
    const PlatformDialogs& d = platformDialogs();
    // With no confirm dialog available, discard stays false and the sheet stays open. The event is
    // swallowed either way.
    const bool discard = d.confirm && d.confirm(sheet_, t("Discard changes?"), t("What you typed here will be lost."),
                                                t("Keep editing"), t("Discard"));
    if (discard) sheet_->reject();
    return true;
  }

 private:
  FormSheet* sheet_;
  std::function<QString()> state_;
  QString initial_;
};

}  // namespace

void askBeforeDiscarding(FormSheet* sheet, std::function<QString()> state) {
  // A null sheet or an empty state function installs nothing, so the sheet closes without asking.
  if (sheet && state) new DiscardGuard(sheet, std::move(state));
}

QLabel* fieldError(const QString& objectName, QWidget* parent) {
  auto* label = textLabel(QString(), hud::kSmallSize, QFont::Normal, false, parent);
  label->setObjectName(objectName);
  label->setWordWrap(true);
  setTextColour(label, currentHudTheme().colors.danger);
  label->hide();
  return label;
}

void showFieldError(QLabel* error, QWidget* field, const QString& text) {
  if (!error) return;
  error->setText(text);
  // Empty text hides the label and clears the field's accessible description. Non-empty text
  // focuses the field and gives screen readers the same message.
  error->setVisible(!text.isEmpty());
  if (field && !text.isEmpty()) {
    field->setFocus(Qt::OtherFocusReason);
    field->setAccessibleDescription(text);
  } else if (field) {
    field->setAccessibleDescription(QString());
  }
}

std::optional<QDate> toQDate(const OptDate& d) {
  if (!d) return std::nullopt;
  return QDate(d->year(), d->month(), d->day());
}

OptDate fromQDate(const std::optional<QDate>& d) {
  // An absent or invalid QDate both become no date.
  if (!d || !d->isValid()) return std::nullopt;
  return LocalDateTime::fromParts(d->year(), d->month(), d->day());
}

}  // namespace motors
