#include "tools/snapshot/screen_openers.h"

#include <QCoreApplication>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

#include <array>

#include "app/screens/care_screen.h"
#include "app/shell/home_shell.h"
#include "app/shell/tabs.h"

namespace motors::snapshot {

namespace {

QString openOverflowAction(HomeShell& shell, const QString& id) {
  if (!shell.overflowActionIds().contains(id))
    return QStringLiteral("the overflow menu of this build has no \"%1\" entry").arg(id);
  shell.triggerOverflowAction(id);
  return {};
}

// Drops the menu of an app-bar button where the button itself would, but with
// popup() instead of the button's blocking exec().
QString popUpMenuOf(HomeShell& shell, const char* buttonName) {
  auto* button = shell.findChild<QToolButton*>(QString::fromLatin1(buttonName));
  if (!button || !button->menu() || !button->isVisible())
    return QStringLiteral("the app bar has no %1 with a menu").arg(QString::fromLatin1(buttonName));
  QMenu* menu = button->menu();
  const QSize hint = menu->sizeHint();
  QPoint at = button->mapToGlobal(QPoint(0, button->height()));
  const QRect window = shell.window()->geometry();
  // Near the right edge the menu hangs from the button's right edge instead.
  if (at.x() + hint.width() > window.right() + 1)
    at.setX(button->mapToGlobal(QPoint(button->width(), 0)).x() - hint.width());
  menu->popup(at);
  return {};
}

QString openSideMenu(HomeShell& shell) {
  if (shell.isWide())
    return QStringLiteral("the side menu belongs to narrow windows: give a width below %1 with --size")
        .arg(HomeShell::kWideWidth);
  shell.openSideMenu();
  return shell.sideMenuOpen() ? QString() : QStringLiteral("the side menu did not open");
}

std::function<QString(HomeShell&)> overflow(const char* id) {
  return [id](HomeShell& shell) { return openOverflowAction(shell, QString::fromLatin1(id)); };
}

// Opens the customer care page on one of its tabs and clicks a button found there.
QString onCareButton(HomeShell& shell, int tab, const char* button) {
  if (QString problem = openOverflowAction(shell, QStringLiteral("care")); !problem.isEmpty()) return problem;
  QCoreApplication::processEvents();
  auto* care = shell.findChild<CareScreen*>();
  if (!care) return QStringLiteral("the customer care page did not open");
  care->showTab(tab);
  QCoreApplication::processEvents();
  for (auto* b : care->findChildren<QPushButton*>(QString::fromLatin1(button)))
    if (b->isVisible()) {
      b->click();
      return {};
    }
  return QStringLiteral("the customer care page shows no %1 button").arg(QLatin1String(button));
}

const std::array<ScreenOpener, 15>& table() {
  static const std::array<ScreenOpener, 15> openers{{
      {"about", "the about dialog", overflow("about")},
      {"shop", "the shop settings form", overflow("shop")},
      {"guide", "the business guide page", overflow("guide")},
      {"link", "the website link page", overflow("link")},
      {"care", "the customer care page", overflow("care")},
      {"enquiries", "the enquiries page", overflow("enquiries")},
      {"calendar", "the calendar page", overflow("calendar")},
      {"care-form", "the add form of a customer vehicle", [](HomeShell& s) { return onCareButton(s, 0, "care.add"); }},
      {"history", "the owner-shared history of the first customer vehicle with a registration",
       [](HomeShell& s) { return onCareButton(s, 1, "history"); }},
      {"appointment-form", "the new appointment form", [](HomeShell& s) -> QString {
         const std::vector<MotorTab> tabs = motorTabs();
         for (size_t i = 0; i < tabs.size(); ++i)
           if (QLatin1String(tabs[i].label) == QLatin1String("Appointments")) s.selectTab(static_cast<int>(i));
         QCoreApplication::processEvents();
         auto* add = s.findChild<QPushButton*>(QStringLiteral("appointments.add"));
         if (!add) return QStringLiteral("the Appointments tab has no add button");
         add->click();
         return {};
       }},
      {"custody", "the custody register page", overflow("custody")},
      {"backups", "the list of the app's own backups", overflow("backups")},
      {"side-menu", "the side menu of a narrow window", openSideMenu},
      {"overflow", "the overflow menu", [](HomeShell& s) { return popUpMenuOf(s, "shell.overflowButton"); }},
      {"language-menu", "the language menu", [](HomeShell& s) { return popUpMenuOf(s, "shell.langButton"); }},
  }};
  return openers;
}

}  // namespace

std::span<const ScreenOpener> screenOpeners() { return table(); }

const ScreenOpener* findScreenOpener(const QString& name) {
  for (const ScreenOpener& o : table())
    if (name == QLatin1String(o.name)) return &o;
  return nullptr;
}

}  // namespace motors::snapshot
