/*
 * Builds the app bar's family corner: VeskAppsButton places a help button and an apps icon side by
 * side, and each opens its page through the VeskPushPage callback. The apps icon takes its badge
 * and tool tip from veskUpdateCount, and both buttons reset their texts when appLang changes. On
 * its first paint, the corner queues a zero-delay step that shows the help emoji and, if the
 * corner is still visible, runs the start-up check. Tests can replace that check through a
 * process-wide function slot.
 */
#include "app/family/family_buttons.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QTimer>

#include "app/family/apps_page.h"
#include "app/family/help_page.h"
#include "app/family/registry.h"
#include "app/family/self_update.h"
#include "app/i18n/i18n.h"
#include "app/theme/hud_metrics.h"
#include "app/theme/hud_theme.h"
#include "app/theme/icons.h"
#include "core/format/format.h"

namespace motors {

namespace {

constexpr int kBarIcon = 24;
constexpr qreal kHelpEmojiSize = 20;
constexpr int kBarButtonPad = 8;
constexpr int kBadgeHeight = 16;
constexpr qreal kBadgeTextSize = 10;
constexpr int kBadgePadH = 4;

// Process-wide slot, read only when the first-frame step runs, so a test that replaces it
// beforehand takes effect.
std::function<void(QWidget*)>& startupCheck() {
  static std::function<void(QWidget*)> check = [](QWidget* button) { veskCheckForUpdates(button); };
  return check;
}

// Shared bar styling. Qt::TabFocus lets keyboard users reach the button without a mouse click
// taking focus.
void barLook(QToolButton* b, const QString& name) {
  b->setObjectName(name);
  b->setAutoRaise(true);
  b->setCursor(Qt::PointingHandCursor);
  b->setFocusPolicy(Qt::TabFocus);
}

}  // namespace

// ---- help ----

VeskHelpButton::VeskHelpButton(VeskPushPage push, QWidget* parent) : QToolButton(parent), push_(std::move(push)) {
  barLook(this, QStringLiteral("vesk.helpButton"));
  setFont(hudFont(kHelpEmojiSize));
  setToolButtonStyle(Qt::ToolButtonTextOnly);
  // With an empty push_ a click does nothing. Otherwise each click creates a new help page.
  connect(this, &QToolButton::clicked, this, [this] {
    if (push_) push_(QStringLiteral("🛟 ") + rt("Help & support"), new VeskHelpPage);
  });
  connect(&appLang(), &AppLang::changed, this, &VeskHelpButton::refresh);
  refresh();
}

void VeskHelpButton::showEmoji() { setText(QStringLiteral("🛟")); }

QSize VeskHelpButton::sizeHint() const {
  // The size of the bar's icon buttons, with or without the emoji: nothing moves when it appears.
  return {kBarIcon + kBarButtonPad, kBarIcon + kBarButtonPad};
}

void VeskHelpButton::refresh() {
  setToolTip(rt("Help & support"));
  // The emoji is the button's text: the name says what it does.
  setAccessibleName(rt("Help & support"));
}

// ---- apps icon ----

VeskAppsIcon::VeskAppsIcon(QWidget* parent) : QToolButton(parent) {
  barLook(this, QStringLiteral("vesk.appsButton"));
  setIcon(hudIcon(QStringLiteral("apps")));
  setIconSize(QSize(kBarIcon, kBarIcon));
  connect(&veskUpdateCount(), &VeskUpdateCount::changed, this, &VeskAppsIcon::refresh);
  connect(&appLang(), &AppLang::changed, this, &VeskAppsIcon::refresh);
  refresh();
}

void VeskAppsIcon::refresh() {
  // Negative counts are clamped to 0, so no badge is drawn for them.
  badge_ = std::max(0, veskUpdateCount().value());
  const QString tip = badge_ > 0 ? rt("TOLVEN apps") + QStringLiteral(" · ") + rt("Update available")
                                 : rt("TOLVEN apps");
  setToolTip(tip);
  setAccessibleName(tip);
  update();
}

void VeskAppsIcon::paintEvent(QPaintEvent* event) {
  QToolButton::paintEvent(event);
  if (badge_ <= 0) return;
  const HudPalette& pal = currentHudTheme().colors;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QFont font = hudFont(kBadgeTextSize, hud::kWeightBold);
  p.setFont(font);
  // Counts above 99 show as "99+"; others go through num0.
  const QString text = badge_ > 99 ? QStringLiteral("99+") : QString::fromStdString(num0(badge_));
  // At least 16 px wide, so a short count draws as a circle: text 6 px wide gives 6 + 8 = 14,
  // raised to 16. Wider text stretches it into a pill.
  const int w = std::max(kBadgeHeight, QFontMetrics(font).horizontalAdvance(text) + 2 * kBadgePadH);
  // Over the icon's top right corner, inside the button.
  const QRectF pill(width() - w - 1, 1, w, kBadgeHeight);
  p.setPen(Qt::NoPen);
  p.setBrush(pal.danger);
  p.drawRoundedRect(pill, kBadgeHeight / 2.0, kBadgeHeight / 2.0);
  p.setPen(pal.onDanger);
  p.drawText(pill, Qt::AlignCenter, text);
}

// ---- the pair ----

VeskAppsButton::VeskAppsButton(VeskPushPage push, QWidget* parent) : QWidget(parent), push_(std::move(push)) {
  setObjectName(QStringLiteral("vesk.appsCorner"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(2);
  help_ = new VeskHelpButton(push_, this);
  apps_ = new VeskAppsIcon(this);
  row->addWidget(help_);
  row->addWidget(apps_);
  // Each click creates a new VeskAppsPage.
  connect(apps_, &QToolButton::clicked, this, [this] {
    if (push_) push_(rt("TOLVEN apps"), new VeskAppsPage);
  });
}

// An empty check restores the default veskCheckForUpdates.
void VeskAppsButton::setStartupCheckForTests(std::function<void(QWidget*)> check) {
  startupCheck() = check ? std::move(check) : [](QWidget* button) { veskCheckForUpdates(button); };
}

void VeskAppsButton::paintEvent(QPaintEvent* event) {
  QWidget::paintEvent(event);
  // Only the first paint queues the step; every later paint returns here.
  if (framed_) return;
  framed_ = true;
  // After this frame is on screen; a button that left the screen meanwhile starts nothing.
  QTimer::singleShot(0, this, [this] {
    help_->showEmoji();
    if (isVisible()) startupCheck()(this);
  });
}

}  // namespace motors
