/*
 * Reports the store's write results to the user and guards closing the window. watchSaveFailures
 * hooks MotorsApp::writeResult, which arrives on the app's thread, and shows or clears a lasting
 * bar in the shell. confirmCloseAfterWrites flushes the store first, so that lastWriteFailed
 * reflects the final write before the user is asked anything.
 */
#include "app/shell/save_failure.h"

#include <QPointer>
#include <QWidget>

#include "app/i18n/i18n.h"
#include "app/platform/dialogs.h"
#include "app/shell/backup_flows.h"
#include "app/shell/motors_app.h"
#include "app/widgets/message_bar.h"
#include "core/store/motor_store.h"

namespace motors {

QString saveFailedText() {
  return t("Could not save your changes — the disk may be full. Your work is kept in memory; free some space or "
           "export a backup.");
}

void watchSaveFailures(MotorsApp& app, QWidget* shell) {
  QPointer<MotorsApp> owner(&app);
  // The connection's context object is shell, so the handler goes away with it; owner is a
  // QPointer, so the backup action does nothing once the app object is gone.
  QObject::connect(&app, &MotorsApp::writeResult, shell, [owner, shell](bool ok) {
    const QString text = saveFailedText();
    if (ok) {
      MessageBar* bar = MessageBar::current(shell);
      // The bar is dismissed only while it still shows this message, so a successful write never
      // removes an unrelated message.
      if (bar && bar->text() == text) bar->dismiss();
      return;
    }
    MessageBar::show(
        shell, text, t("Export backup"),
        [owner, shell] {
          if (owner) exportBackupFile(shell, owner->store().exportBackupPieces());
        },
        MessageBar::kLasting);
  });
}

bool confirmCloseAfterWrites(MotorsApp& app, QWidget* window) {
  // The flush waits for the last write, which makes lastWriteFailed current.
  app.store().flush();
  if (!app.lastWriteFailed()) return true;
  const bool closeAnyway = platformDialogs().confirm(
      window, t("Close the app?"),
      t("Your latest changes could not be saved on this device and will be lost when the app closes."),
      t("Save a backup"), t("Close anyway"));
  if (closeAnyway) return true;
  // The window stays open: the bar tells whether the backup was written.
  exportBackupFile(window, app.store().exportBackupPieces());
  return false;
}

}  // namespace motors
