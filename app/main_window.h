#pragma once

#include <QMainWindow>

#include <functional>
#include <memory>

#include "app/app_export.h"

namespace motors {

class Preferences;

// The application's one top-level window. It shares the preference store with
// everything that keeps it (the shop store's writer and loader, the family
// services), so the store lives as long as its last user.
class APP_EXPORT MainWindow : public QMainWindow {
  Q_OBJECT
 public:
  explicit MainWindow(std::shared_ptr<Preferences> prefs, QWidget* parent = nullptr);
  ~MainWindow() override;

  Preferences& preferences() { return *prefs_; }
  const std::shared_ptr<Preferences>& sharedPreferences() const { return prefs_; }
  // Asked when the window is about to close; returning false keeps it open.
  void setCloseCheck(std::function<bool()> check) { closeCheck_ = std::move(check); }
  // Asks the close check (it may ask the user); true when the window may close.
  bool mayClose() { return !closeCheck_ || closeCheck_(); }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  std::shared_ptr<Preferences> prefs_;
  std::function<bool()> closeCheck_;
};

}  // namespace motors
