/*
 * Shows a transient message panel near the bottom of a window, or of an ancestor marked as a host
 * such as a form sheet, with an optional action button. show reuses a host's live bar instead of
 * stacking another; a dismissed bar is flagged closing, hidden and deleted later, so current skips
 * it. A single-shot timer dismisses it, paused while the pointer is over it. Its size follows the
 * wrapped text and the button, and it is re-placed when its host resizes or an action is set.
 */
#include "app/widgets/message_bar.h"

#include <QEnterEvent>
#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QPushButton>

#include <algorithm>

#include "app/theme/hud_metrics.h"
#include "app/theme/hud_theme.h"
#include "app/widgets/host_window.h"

namespace motors {

namespace {

const char* kName = "message-bar";

// Walks up to the nearest ancestor marked with kHostProperty, stopping at the widget's own window;
// otherwise uses the real top-level window, looking through graphics scenes.
QWidget* barHost(QWidget* context) {
  // A form sheet lies over its window and shows its own messages, above its panel.
  for (QWidget* w = context; w; w = w->parentWidget()) {
    if (w->property(MessageBar::kHostProperty).toBool()) return w;
    if (w->isWindow()) break;
  }
  return context ? hostWindow(context) : nullptr;
}

}  // namespace

MessageBar::MessageBar(QWidget* window) : QWidget(window) {
  setObjectName(QString::fromLatin1(kName));
  setAttribute(Qt::WA_StyledBackground, false);
  timer_.setSingleShot(true);
  connect(&timer_, &QTimer::timeout, this, &MessageBar::dismiss);
  // Filters the host's events so a resize re-places the bar.
  window->installEventFilter(this);
}

MessageBar* MessageBar::current(QWidget* context) {
  QWidget* host = barHost(context);
  if (!host) return nullptr;
  // Only direct children with this name are the host's bars; closing ones await deletion and are
  // skipped.
  for (MessageBar* bar :
       host->findChildren<MessageBar*>(QString::fromLatin1(kName), Qt::FindDirectChildrenOnly))
    if (!bar->closing_) return bar;
  return nullptr;
}

void MessageBar::dismiss() {
  // Set first so current and leaveEvent leave the bar alone until deleteLater runs.
  closing_ = true;
  hide();
  deleteLater();
}

MessageBar* MessageBar::show(QWidget* context, const QString& text, int msecs) {
  QWidget* host = barHost(context);
  if (!host) return nullptr;
  MessageBar* bar = current(context);
  if (!bar) bar = new MessageBar(host);
  bar->setMessage(text, msecs);
  return bar;
}

MessageBar* MessageBar::show(QWidget* context, const QString& text, const QString& actionText,
                             std::function<void()> action, int msecs) {
  // An action offered (an Undo) is given time to be reached.
  if (msecs > 0) msecs = std::max(msecs, kUndoMs);
  MessageBar* bar = show(context, text, msecs);
  if (bar) bar->setAction(actionText, std::move(action));
  return bar;
}

void MessageBar::setAction(const QString& text, std::function<void()> action) {
  if (!actionButton_) {
    actionButton_ = new QPushButton(this);
    actionButton_->setObjectName(QStringLiteral("message-bar-action"));
    actionButton_->setProperty("hudVariant", QStringLiteral("text"));
    actionButton_->setCursor(Qt::PointingHandCursor);
    connect(actionButton_, &QPushButton::clicked, this, [this] {
      // Run a copy: the action may show a message of its own on this bar.
      const std::function<void()> run = std::move(action_);
      action_ = {};
      // Dismissed before running, so a message the action shows goes to a new bar rather than this
      // closing one.
      dismiss();
      if (run) run();
    });
  }
  action_ = std::move(action);
  actionButton_->setText(text);
  actionButton_->setAccessibleName(text);
  actionButton_->show();
  // Re-placed because the button narrows the text area, which may change the height.
  place();
  update();
}

int MessageBar::actionWidth() const {
  // 0 without a visible button, so the text takes the full width.
  return actionButton_ && !actionButton_->isHidden() ? actionButton_->sizeHint().width() + hud::kMessageBarPadH : 0;
}

void MessageBar::setMessage(const QString& text, int msecs) {
  text_ = text;
  // A plain message drops the action of the one it replaces.
  if (actionButton_) actionButton_->hide();
  action_ = {};
  setFont(hudFont(TextRole::Body));
  place();
  QWidget::show();
  raise();
  update();
  msecs_ = msecs;
  // held_ means the pointer is over the bar; the timer then waits for leaveEvent.
  if (msecs > 0 && !held_) timer_.start(msecs);
  else timer_.stop();
}

QSize MessageBar::sizeHint() const {
  // Width is the host's width less both margins, capped at kMessageBarMaxWidth and at least 120;
  // the height is that of the text wrapped in what remains after padding and the button, or the
  // button's height if that is taller.
  const int avail =
      parentWidget() ? parentWidget()->width() - 2 * hud::kMessageBarMargin : hud::kMessageBarMaxWidth;
  const int w = std::max(120, std::min(hud::kMessageBarMaxWidth, avail));
  const QFontMetrics fm(font());
  const QRect textRect =
      fm.boundingRect(QRect(0, 0, w - 2 * hud::kMessageBarPadH - actionWidth(), 10000), Qt::TextWordWrap, text_);
  const int buttonHeight = actionWidth() > 0 ? actionButton_->sizeHint().height() : 0;
  return QSize(w, std::max(textRect.height(), buttonHeight) + 2 * hud::kMessageBarPadV);
}

void MessageBar::place() {
  QWidget* host = parentWidget();
  if (!host) return;
  const QSize s = sizeHint();
  const int inset = host->property(kInsetProperty).toInt();
  // Anchored above the host's inset (a form sheet sets it to its panel's height), and clamped so
  // the top stays at least one margin down.
  const int y = host->height() - inset - hud::kMessageBarMargin - s.height();
  move((host->width() - s.width()) / 2, std::max(hud::kMessageBarMargin, y));
  resize(s);
  if (actionWidth() > 0) {
    const QSize b = actionButton_->sizeHint();
    // The button sits right-aligned, half the horizontal padding from the edge, centred
    // vertically.
    actionButton_->setGeometry(s.width() - hud::kMessageBarPadH / 2 - b.width(), (s.height() - b.height()) / 2,
                               b.width(), b.height());
  }
}

void MessageBar::paintEvent(QPaintEvent*) {
  const HudPalette& pal = currentHudTheme().colors;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(withOpacity(pal.primary, 0.5), 1));
  p.setBrush(pal.messageBar);
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), hud::kMessageBarRadius,
                    hud::kMessageBarRadius);
  p.setPen(pal.messageText);
  p.drawText(rect().adjusted(hud::kMessageBarPadH, hud::kMessageBarPadV, -hud::kMessageBarPadH - actionWidth(),
                             -hud::kMessageBarPadV),
             Qt::AlignVCenter | Qt::TextWordWrap, text_);
}

// A click on the bar itself, outside its button, closes it.
void MessageBar::mousePressEvent(QMouseEvent*) { dismiss(); }

void MessageBar::enterEvent(QEnterEvent* event) {
  QWidget::enterEvent(event);
  // Reading it, or reaching for its Undo, keeps it up.
  held_ = true;
  timer_.stop();
}

void MessageBar::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  held_ = false;
  // Restarts the full timeout, not the time that was left.
  if (msecs_ > 0 && !closing_) timer_.start(msecs_);
}

bool MessageBar::eventFilter(QObject* watched, QEvent* event) {
  // Only the host's resizes matter; every event still goes on.
  if (watched == parentWidget() && event->type() == QEvent::Resize) place();
  return QWidget::eventFilter(watched, event);
}

void showMessage(QWidget* context, const QString& text) { MessageBar::show(context, text); }

}  // namespace motors
