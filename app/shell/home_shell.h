#pragma once

#include <QPointer>
#include <QWidget>

#include <vector>

#include "app/app_export.h"
#include "app/shell/tabs.h"
#include "core/backup/rolling_backups.h"

class QLabel;
class QLineEdit;
class QMenu;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace motors {

class MotorsApp;
class NavRail;
class SideMenu;
class ShellAppBar;
struct ScreenContext;

// The main window's content: the app bar, the tabs (a navigation rail on wide
// windows, a side menu on narrow ones) and the pages opened over them. Shows
// only a progress indicator until the store has loaded.
class APP_EXPORT HomeShell : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kWideWidth = 800;

  explicit HomeShell(MotorsApp& app, QWidget* parent = nullptr);
  ~HomeShell() override;

  int currentTab() const { return tab_; }
  void selectTab(int index);
  int tabCount() const { return static_cast<int>(tabs_.size()); }
  QString tabLabel(int index) const;
  bool isWide() const { return width() >= kWideWidth; }
  // The title text of the app bar as shown (before eliding).
  QString titleText() const;
  // The window's title: the shop's name and the screen shown ("Varlo Motors — Service").
  QString windowTitleText() const;
  // The page in front: the selected tab's screen, or the page pushed over it.
  QWidget* currentPage() const;
  // The search field of the page in front, if it has one.
  QLineEdit* currentSearch() const;
  // Opens a full page over the shell; its back button closes it.
  void pushPage(const QString& title, QWidget* page);
  void popPage();
  int pageDepth() const;
  // The overflow menu's entries in order, by action id ("guide", "shop", ...).
  QStringList overflowActionIds() const;
  void triggerOverflowAction(const QString& id);
  QMenu* overflowMenu() const;
  void openSideMenu();
  bool sideMenuOpen() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void rebuild();
  void rebuildChrome();
  void refreshTitle();
  void buildOverflowMenu();
  // The Enquiries entry with its marker while new enquiries wait.
  void refreshEnquiriesEntry();
  // The lasting warning above everything while the edit log's chain is broken.
  void refreshLogWarning();
  void showTabByLabel(const QString& label);
  QMenu* buildLanguageMenu(QWidget* parent);
  void toggleThemeAnimated();
  void showAbout();
  // A copy of the store as it is, before a restore, reset or clear replaces it.
  void takeSafetyCopy(rolling::Kind kind);
  void fadeFrom(const QPixmap& frame);
  void onLoaded();

  MotorsApp& app_;
  std::vector<MotorTab> tabs_;
  int tab_ = 0;
  bool wasWide_ = true;
  bool loadedShown_ = false;
  std::unique_ptr<ScreenContext> context_;

  QStackedWidget* root_ = nullptr;      // 0: progress, 1: the shell, 2+: pushed pages
  QWidget* progress_ = nullptr;
  QLabel* logWarning_ = nullptr;
  QWidget* shell_ = nullptr;
  ShellAppBar* bar_ = nullptr;
  NavRail* rail_ = nullptr;
  QWidget* divider_ = nullptr;
  QStackedWidget* screens_ = nullptr;
  SideMenu* sideMenu_ = nullptr;
  QMenu* overflow_ = nullptr;
  std::vector<std::pair<QString, QAction*>> overflowActions_;
  std::vector<QString> pageTitles_;
};

}  // namespace motors
