#pragma once
// The app bar's family corner: the help button and the family apps button with
// the number of pending updates as its badge.

#include <QString>
#include <QToolButton>
#include <QWidget>

#include <functional>

#include "app/app_export.h"

namespace motors {

// Shows a page over the shell with its title (the home shell's pushPage).
using VeskPushPage = std::function<void(const QString& title, QWidget* page)>;

// 🛟: opens the help page.
class APP_EXPORT VeskHelpButton : public QToolButton {
  Q_OBJECT
 public:
  explicit VeskHelpButton(VeskPushPage push, QWidget* parent = nullptr);
  // The emoji needs the colour emoji font, whose first load costs a noticeable
  // part of the start: it is drawn from the frame after the window's first one.
  void showEmoji();
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 private:
  void refresh();
  VeskPushPage push_;
};

// The apps icon itself: tool tip and badge follow veskUpdateCount.
class APP_EXPORT VeskAppsIcon : public QToolButton {
  Q_OBJECT
 public:
  explicit VeskAppsIcon(QWidget* parent = nullptr);
  // The number on the badge; 0 when no badge is shown.
  int badge() const { return badge_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void refresh();
  int badge_ = 0;
};

// The help button, then the apps icon. After its first frame, while still on
// screen, it starts the once-per-run update check: the only start of the
// family's network work, so the window comes up first.
class APP_EXPORT VeskAppsButton : public QWidget {
  Q_OBJECT
 public:
  explicit VeskAppsButton(VeskPushPage push, QWidget* parent = nullptr);

  VeskHelpButton* helpButton() const { return help_; }
  VeskAppsIcon* appsIcon() const { return apps_; }

  // Tests: replaces the start-up check (default: veskCheckForUpdates).
  static void setStartupCheckForTests(std::function<void(QWidget*)> check);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  VeskPushPage push_;
  VeskHelpButton* help_;
  VeskAppsIcon* apps_;
  bool framed_ = false;
};

}  // namespace motors
