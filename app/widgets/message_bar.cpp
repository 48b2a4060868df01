#include "app/widgets/message_bar.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

#include "app/theme/hud_metrics.h"
#include "app/theme/hud_theme.h"
#include "app/widgets/host_window.h"

namespace motors {

namespace {

const char* kName = "message-bar";

QWidget* barHost(QWidget* context) {
  // A dialog such as a form sheet is a window of its own and shows its messages itself.
  return context ? hostWindow(context) : nullptr;
}

}  // namespace

MessageBar::MessageBar(QWidget* window) : QWidget(window) {
  setObjectName(QString::fromLatin1(kName));
  setAttribute(Qt::WA_StyledBackground, false);
  timer_.setSingleShot(true);
  connect(&timer_, &QTimer::timeout, this, &MessageBar::dismiss);
  window->installEventFilter(this);
}

MessageBar* MessageBar::current(QWidget* context) {
  QWidget* host = barHost(context);
  if (!host) return nullptr;
  for (MessageBar* bar :
       host->findChildren<MessageBar*>(QString::fromLatin1(kName), Qt::FindDirectChildrenOnly))
    if (!bar->closing_) return bar;
  return nullptr;
}

void MessageBar::dismiss() {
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

void MessageBar::setMessage(const QString& text, int msecs) {
  text_ = text;
  setFont(hudFont(TextRole::Body));
  place();
  QWidget::show();
  raise();
  update();
  timer_.start(msecs);
}

QSize MessageBar::sizeHint() const {
  const int avail =
      parentWidget() ? parentWidget()->width() - 2 * hud::kMessageBarMargin : hud::kMessageBarMaxWidth;
  const int w = std::max(120, std::min(hud::kMessageBarMaxWidth, avail));
  const QFontMetrics fm(font());
  const QRect textRect =
      fm.boundingRect(QRect(0, 0, w - 2 * hud::kMessageBarPadH, 10000), Qt::TextWordWrap, text_);
  return QSize(w, textRect.height() + 2 * hud::kMessageBarPadV);
}

void MessageBar::place() {
  QWidget* host = parentWidget();
  if (!host) return;
  const QSize s = sizeHint();
  const int inset = host->property(kInsetProperty).toInt();
  const int y = host->height() - inset - hud::kMessageBarMargin - s.height();
  move((host->width() - s.width()) / 2, std::max(hud::kMessageBarMargin, y));
  resize(s);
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
  p.drawText(rect().adjusted(hud::kMessageBarPadH, hud::kMessageBarPadV, -hud::kMessageBarPadH,
                             -hud::kMessageBarPadV),
             Qt::AlignVCenter | Qt::TextWordWrap, text_);
}

void MessageBar::mousePressEvent(QMouseEvent*) { dismiss(); }

bool MessageBar::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) place();
  return QWidget::eventFilter(watched, event);
}

void showMessage(QWidget* context, const QString& text) { MessageBar::show(context, text); }

}  // namespace motors
