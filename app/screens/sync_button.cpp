/*
 * Keeps a tool button in step with MotorSync. refresh works out one of four looks from the sync
 * object, stores it in look_ and sets the matching icon and tooltip; it runs once at construction
 * and again on every sync, language or theme change. A press either hands over to the link page
 * through the openLink callback or starts an exchange.
 */
#include "app/screens/sync_button.h"

#include "app/i18n/i18n.h"
#include "weblink/motor_sync.h"
#include "app/theme/hud_theme.h"
#include "app/theme/icons.h"

namespace motors {

namespace {
constexpr int kIconSize = 24;
}

SyncButton::SyncButton(MotorSync& sync, std::function<void()> openLink, QWidget* parent)
    : QToolButton(parent), sync_(sync), openLink_(std::move(openLink)) {
  setObjectName(QStringLiteral("shell.syncButton"));
  setAutoRaise(true);
  setIconSize(QSize(kIconSize, kIconSize));
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::TabFocus);
  connect(&sync_, &MotorSync::changed, this, &SyncButton::refresh);
  connect(&appLang(), &AppLang::changed, this, &SyncButton::refresh);
  connect(&hudThemeNotifier(), &HudThemeNotifier::changed, this, &SyncButton::refresh);
  connect(this, &QToolButton::clicked, this, [this] {
    // The first exchange asks what happens to this phone's records: that is the link page's to ask.
    if (!sync_.linked() || !sync_.cursor()) {
      // openLink_ may be empty, in which case a press does nothing until the first exchange has
      // run.
      if (openLink_) openLink_();
    } else {
      sync_.sync();
    }
  });
  refresh();
}

void SyncButton::refresh() {
  const auto& error = sync_.lastError();
  // Precedence is signed out, then busy, then error, so a sync that failed earlier shows Busy
  // while a new one runs.
  if (!sync_.linked()) look_ = Look::SignedOut;
  else if (sync_.busy()) look_ = Look::Busy;
  else if (error) look_ = Look::Failed;
  else look_ = Look::InSync;

  const QColor success = currentHudTheme().colors.success;
  switch (look_) {
    case Look::SignedOut:
      setIcon(hudIcon(QStringLiteral("cloud_off")));
      setToolTip(t("Website link"));
      break;
    case Look::Busy:
      // Busy and in sync both use the theme's success colour, told apart only by icon; signed out
      // and failed use the plain icon.
      setIcon(QIcon(tintedIcon(hudIcon(QStringLiteral("cloud_sync")), kIconSize, success, devicePixelRatioF())));
      setToolTip(t("Sync now"));
      break;
    case Look::InSync:
      setIcon(QIcon(tintedIcon(hudIcon(QStringLiteral("cloud_done")), kIconSize, success, devicePixelRatioF())));
      setToolTip(t("Sync now"));
      break;
    case Look::Failed:
      setIcon(hudIcon(QStringLiteral("cloud_off")));
      // Failed is chosen only when error holds a value, so dereferencing it here is covered by the
      // check above.
      setToolTip(t(*error));
      break;
  }
}

}  // namespace motors
