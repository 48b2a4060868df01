#include "app/main_window.h"

#include <QCloseEvent>

#include "app/family/self_update.h"
#include "core/prefs/preferences.h"

namespace motors {

MainWindow::MainWindow(std::shared_ptr<Preferences> prefs, QWidget* parent)
    : QMainWindow(parent), prefs_(std::move(prefs)) {
  setObjectName(QStringLiteral("main-window"));
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (!mayClose()) {
    event->ignore();
    return;
  }
  // A downloaded update is applied once the program ends.
  runVeskExitHook();
  QMainWindow::closeEvent(event);
}

MainWindow::~MainWindow() {
  // The content may still save on its way out: end it while the store is open.
  delete takeCentralWidget();
  qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
}

}  // namespace motors
