#include "app/app_entry.h"

#include <QApplication>
#include <QPointer>

#include <cstdio>

#include "app/family/family_context.h"
#include "app/family/shared_profile.h"
#include "app/family/placements.h"
#include "app/family/zoom.h"
#include "app/i18n/i18n.h"
#include "app/shell/home_shell.h"
#include "app/shell/motors_app.h"
#include "app/shell/save_failure.h"
#include "app/main_window.h"
#include "app/theme/hud_background.h"
#include "app/theme/hud_theme.h"
#include "core/prefs/file_preferences.h"

namespace motors {

namespace {

RootFactory& rootFactory() {
  static RootFactory factory;
  return factory;
}

}  // namespace

void setRootFactory(RootFactory factory) { rootFactory() = std::move(factory); }

QWidget* createShellRoot(Preferences& prefs) {
  // The window owns the preference store and ends its content first, so the
  // store may borrow it for the whole run.
  std::shared_ptr<Preferences> borrowed(&prefs, [](Preferences*) {});
  setFamilyPreferences(&prefs);
  auto* shellApp = new MotorsApp(borrowed);
  auto* shell = new HomeShell(*shellApp);
  // Notices from the family web host sit around the zoomed page, never magnified with it.
  auto* root = new VeskPlacesHost(new VeskZoom(shell));
  shellApp->setParent(root);
  watchSaveFailures(*shellApp, shell);
  // The shop name meets the family's shared profile once the store holds its data.
  QObject::connect(shellApp, &MotorsApp::loaded, shellApp, [shellApp] { hookUpVesk(shellApp->store(), shellApp); },
                   Qt::SingleShotConnection);
  shellApp->start();
  return root;
}

std::unique_ptr<QWidget> createMainWindow() {
  auto prefs = std::make_unique<FilePreferences>(defaultPrefsDir());
  std::string error;
  if (!prefs->open(&error)) {
    // The app still runs; its writes fail, the message bar says so and the
    // window asks before closing, so the work can be exported first.
    std::fprintf(stderr, "preferences unavailable: %s\n", error.c_str());
  }
  Preferences& store = *prefs;
  initI18n(&store);
  applyHudTheme(Brightness::Dark);

  auto window = std::make_unique<MainWindow>(std::move(prefs));
  QWidget* root = nullptr;
  if (const RootFactory& factory = rootFactory()) {
    root = factory(window->preferences());
    if (!root) return nullptr;
  } else {
    root = createShellRoot(window->preferences());
  }
  window->setCentralWidget(root);
  // The window may close only once the last write is known: a failed one is
  // told, and a backup offered, before the work in memory goes.
  if (MotorsApp* app = root->findChild<MotorsApp*>()) {
    QWidget* w = window.get();
    QPointer<MotorsApp> guarded(app);
    window->setCloseCheck([guarded, w] { return !guarded || confirmCloseAfterWrites(*guarded, w); });
  }
  return window;
}

void showMainWindow(QWidget& window) {
  window.setWindowTitle(QStringLiteral("Vehicles"));
  window.setGeometry(10, 10, 1280, 720);
  window.show();
}

}  // namespace motors
