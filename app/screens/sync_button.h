#pragma once

#include <QToolButton>

#include <functional>

#include "app/app_export.h"

namespace motors {

class MotorSync;

// The app bar's cloud: signed out, syncing, in sync, or the last sync failed
// (its message as the tooltip). Pressing it opens the Website link page until
// the first exchange has run, and afterwards starts an exchange.
class APP_EXPORT SyncButton : public QToolButton {
  Q_OBJECT
 public:
  SyncButton(MotorSync& sync, std::function<void()> openLink, QWidget* parent = nullptr);

  enum class Look { SignedOut, Busy, InSync, Failed };
  Look look() const { return look_; }

 private:
  void refresh();

  MotorSync& sync_;
  std::function<void()> openLink_;
  Look look_ = Look::SignedOut;
};

}  // namespace motors
