/*
 * Maps each --dialog name, with a one-line description for the usage text, to a function that
 * drives a running HomeShell until that dialog, menu, form or page is on screen. Each function
 * returns an empty string on success and a reason otherwise. The table is built once, on first
 * use, and screenOpeners and findScreenOpener both read that same vector. Most openers use one of
 * a few routes: an overflow action id, a tab picked by its label followed by an action on the
 * first list card, or a named button that gets clicked. Between steps they call processEvents, so
 * widgets created by one step exist before the next looks them up.
 */
#include "tools/snapshot/screen_openers.h"

#include <QEventLoop>
#include <QMenu>
#include <QTimer>
#include <QToolButton>

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>
#include <QPushButton>
#include <QTemporaryDir>

#include <array>
#include <vector>

#include "app/screens/books_screen.h"
#include "app/screens/parts_screen.h"
#include "app/screens/purchase_screen.h"
#include "app/screens/service_screen.h"
#include "app/screens/vendors_screen.h"
#include "app/screens/vehicles_screen.h"
#include "app/screens/care_screen.h"
#include "app/family/help_page.h"
#include "app/family/family_context.h"
#include "app/family/placements.h"
#include "app/family/registry.h"
#include "app/family/self_update_parts.h"
#include "app/platform/url_launcher.h"
#include "app/shell/home_shell.h"
#include "app/widgets/message_bar.h"
#include "app/shell/tabs.h"
#include "app/family/apps_page.h"

namespace motors::snapshot {

namespace {

// The id is checked against the shell's list before triggering, so an entry this build lacks
// becomes a readable reason.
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
  // A button that is missing, has no menu or is hidden yields a reason instead of a menu.
  if (!button || !button->menu() || !button->isVisible())
    return QStringLiteral("the app bar has no %1 with a menu").arg(QString::fromLatin1(buttonName));
  QMenu* menu = button->menu();
  const QSize hint = menu->sizeHint();
  // By default the menu's top-left sits at the button's bottom-left corner, in global coordinates.
  QPoint at = button->mapToGlobal(QPoint(0, button->height()));
  const QRect window = shell.window()->geometry();
  // Near the right edge the menu hangs from the button's right edge instead.
  if (at.x() + hint.width() > window.right() + 1)
    at.setX(button->mapToGlobal(QPoint(button->width(), 0)).x() - hint.width());
  menu->popup(at);
  return {};
}

QString openSideMenu(HomeShell& shell) {
  // A wide shell is refused up front, naming kWideWidth so the user knows which --size to pass.
  if (shell.isWide())
    return QStringLiteral("the side menu belongs to narrow windows: give a width below %1 with --size")
        .arg(HomeShell::kWideWidth);
  shell.openSideMenu();
  // The open state is checked afterwards, so a call that left the menu closed is reported.
  return shell.sideMenuOpen() ? QString() : QStringLiteral("the side menu did not open");
}

// Selects the tab with that English label and runs open on its screen.
template <class S>
std::function<QString(HomeShell&)> onTab(const char* label, std::function<QString(S&)> open) {
  // The returned function keeps the label pointer; every caller in the table passes a string
  // literal.
  return [label, open](HomeShell& shell) -> QString {
    const std::vector<MotorTab> tabs = motorTabs();
    // The position i in motorTabs() is used as the shell's tab index.
    for (size_t i = 0; i < tabs.size(); ++i) {
      if (QLatin1String(tabs[i].label) != QLatin1String(label)) continue;
      shell.selectTab(static_cast<int>(i));
      // Runs pending events so the selected tab's screen exists before findChild looks for it.
      QCoreApplication::processEvents();
      // findChild searches the whole shell, not only the selected tab.
      S* screen = shell.findChild<S*>();
      if (!screen) return QStringLiteral("the %1 tab has no screen").arg(QLatin1String(label));
      return open(*screen);
    }
    // Reached only when no tab has that label.
    return QStringLiteral("this build has no %1 tab").arg(QLatin1String(label));
  };
}

// The form behind a tab's floating add button.
template <class S>
QString openByButton(S& screen) {
  screen.addButton()->click();
  // Success is judged by whether the screen has a last sheet after the click.
  return screen.lastSheet() ? QString() : QStringLiteral("the add button opened no form");
}

// Runs open with the record id of the list's first card that has one.
QString onFirstCard(ListScreen& screen, const char* idProperty, const std::function<bool(qlonglong, QWidget*)>& open) {
  // Cards without the id property are skipped, but the first card that has one decides: if open
  // fails on it, later cards are not tried.
  for (QWidget* card : screen.listItems()) {
    const QVariant id = card->property(idProperty);
    if (id.isValid()) return open(id.toLongLong(), card) ? QString() : QStringLiteral("the card opened nothing");
  }
  return QStringLiteral("the list has no record");
}

std::function<QString(ServiceScreen&)> jobAction(const char* action) {
  return [action](ServiceScreen& s) {
    return onFirstCard(s, "jobId", [&s, action](qlonglong id, QWidget*) {
      s.runJobAction(id, QString::fromLatin1(action));
      // The action counts as opened when the screen then reports a last sheet.
      return s.lastSheet() != nullptr;
    });
  };
}

std::function<QString(PartsScreen&)> partAction(const char* action) {
  return [action](PartsScreen& s) {
    return onFirstCard(s, "partId", [&s, action](qlonglong id, QWidget*) {
      s.runPartAction(id, QString::fromLatin1(action));
      return s.lastSheet() != nullptr;
    });
  };
}

// A vehicle card action on the first vehicle whose menu offers it ("photo":
// the viewer of the first vehicle with photos).
std::function<QString(VehiclesScreen&)> vehicleAction(const char* action) {
  return [action](VehiclesScreen& s) -> QString {
    const QString name = QString::fromLatin1(action);
    const int64_t id = s.firstVehicleOffering(name);
    // An id of 0 from firstVehicleOffering means no vehicle offers the action.
    if (id == 0) return QStringLiteral("no vehicle offers \"%1\"").arg(name);
    // "photo" is not run as a card action: it opens that vehicle's photo viewer at index 0
    // instead.
    if (name == QLatin1String("photo"))
      s.openPhotoViewer(id, 0);
    else
      s.runAction(id, name);
    return {};
  };
}

std::function<QString(HomeShell&)> overflow(const char* id) {
  return [id](HomeShell& shell) { return openOverflowAction(shell, QString::fromLatin1(id)); };
}

// Opens the customer care page on one of its tabs and clicks a button found there.
QString onCareButton(HomeShell& shell, int tab, const char* button) {
  // The care page itself goes through the same overflow check, so its failure reason is passed on
  // unchanged.
  if (QString problem = openOverflowAction(shell, QStringLiteral("care")); !problem.isEmpty()) return problem;
  QCoreApplication::processEvents();
  auto* care = shell.findChild<CareScreen*>();
  if (!care) return QStringLiteral("the customer care page did not open");
  // The table uses tab 0 for the add form and tab 1 for the history button.
  care->showTab(tab);
  QCoreApplication::processEvents();
  // Several buttons may share the object name; only the first visible one is clicked.
  for (auto* b : care->findChildren<QPushButton*>(QString::fromLatin1(button)))
    if (b->isVisible()) {
      b->click();
      return {};
    }
  return QStringLiteral("the customer care page shows no %1 button").arg(QLatin1String(button));
}

// The family apps page from the app bar's apps button, once it has loaded and checked for updates.
QString openAppsPage(HomeShell& shell) {
  auto* button = shell.findChild<QToolButton*>(QStringLiteral("vesk.appsButton"));
  if (!button || !button->isVisible()) return QStringLiteral("the app bar has no apps button");
  button->click();
  QCoreApplication::processEvents();
  auto* page = shell.findChild<VeskAppsPage*>();
  if (!page) return QStringLiteral("the apps page did not open");
  // A local event loop lets the page finish its work while this function waits. The 10 ms poll
  // quits the loop once the page is neither loading nor checking, and the 5000 ms single shot
  // quits it regardless. A page that is done at 230 ms ends the wait at about 240 ms; one still
  // loading waits the full 5 seconds.
  QEventLoop loop;
  QTimer poll;
  poll.setInterval(10);
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (!page->loading() && !page->checking()) loop.quit();
  });
  QTimer::singleShot(5000, &loop, &QEventLoop::quit);
  poll.start();
  loop.exec();
  // The page lies under an opaque background, which the window's own repaint does not
  // reach once the page has stopped animating: it repaints itself for a moment.
  auto* nudge = new QTimer(page);
  nudge->setInterval(50);
  QObject::connect(nudge, &QTimer::timeout, page, [page] { page->update(); });
  nudge->start();
  QTimer::singleShot(3000, nudge, &QObject::deleteLater);
  // Only a page still loading counts as a failure; one still checking after the 5 seconds is shot
  // as it is.
  return page->loading() ? QStringLiteral("the apps page did not load") : QString();
}

// Sample notices: two banners in the top strip, cards in the bottom one and a pop-up.
QString showSamplePlacements(HomeShell&) {
  // The countdown's end three days ahead, in Indian time as the host writes it.
  const QString until =
      QDateTime::fromMSecsSinceEpoch(familyNowMs() + (3LL * 24 * 3600 + 5 * 3600) * 1000, QTimeZone(19800))
          .toString(QStringLiteral("yyyy-MM-ddTHH:mm"));
  // A text that does not parse, or is not an object, gives an empty object rather than an error.
  auto item = [](const char* json) { return QJsonDocument::fromJson(QByteArray(json)).object(); };
  QJsonObject countdown = item(R"({"id":"sample-sale","pos":"top","type":"countdown","title":"Monsoon service camp ends in",
    "after":"The camp is over","label":"Book a slot","url":"https://example.com/book"})");
  // until is 3 days and 5 hours (277,200,000 ms) after familyNowMs, written at the fixed UTC+05:30
  // offset of 19800 s, with no offset in the text.
  countdown.insert(QStringLiteral("until"), until);
  veskPlaces().setItems({
      item(R"({"id":"sample-offer","pos":"top","title":"Free car wash with every full service",
        "text":"This week only, at the counter or by phone.","label":"Call the workshop","url":"tel:+911234567890",
        "bg1":"#3B4D8C","bg2":"#6C8CFF"})"),
      countdown,
      item(R"({"id":"sample-cards","pos":"bottom","type":"cards","title":"From the family",
        "items":[{"icon":"🧾","title":"Billing for shops","text":"Invoices and GST returns","url":"https://example.com/a"},
                 {"icon":"📦","title":"Parts catalogue","text":"Prices from your vendors"},
                 {"icon":"📅","title":"Bookings","text":"Let customers pick a slot online"}]})"),
      item(R"({"id":"sample-popup","pos":"popup","type":"buttons","bg1":"#0B1020","bg2":"#3B4D8C",
        "items":[{"label":"See what is new","url":"https://example.com/new"},
                 {"label":"Later","kind":"ghost","url":"https://example.com"}]})"),
  });
  // Runs pending events once, so the work the new items set off is done before the shot.
  QCoreApplication::processEvents();
  return {};
}

// A function-local static, built on the first call and kept for the program's life, so the span
// from screenOpeners and the pointers from findScreenOpener stay valid.
const std::vector<ScreenOpener>& table() {
  static const std::vector<ScreenOpener> openers{{
      {"about", "the about dialog", overflow("about")},
      {"shop", "the shop settings form", overflow("shop")},
      {"guide", "the business guide page", overflow("guide")},
      {"link", "the website link page", overflow("link")},
      {"care", "the customer care page", overflow("care")},
      {"enquiries", "the enquiries page", overflow("enquiries")},
      {"calendar", "the calendar page", overflow("calendar")},
      {"apps", "the family apps page", openAppsPage},
      {"update-dialog", "the self-update's download dialog at 46%", [](HomeShell& s) -> QString {
         // Without a registry entry for kVeskAppId there is no app to hand the dialog, and the
         // reason says so.
         const auto self = veskAppById(QString::fromLatin1(kVeskAppId));
         if (!self) return QStringLiteral("the registry has no entry for this app");
         // 0.456 is the download progress the dialog shows, 46% once rounded, as the description
         // says.
         openVeskUpdateDialog(&s, *self, 0.456);
         return {};
       }},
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
      {"trips", "the trip register page", overflow("trips")},
      {"money-owed", "the money owed page", overflow("owed")},
      {"gst", "the GST page for this month (its empty state without a GSTIN)", overflow("gst")},
      {"vehicle-form", "the edit form of the first vehicle", onTab<VehiclesScreen>("Vehicles", vehicleAction("edit"))},
      {"sale-form", "the sale form of the first vehicle for sale", onTab<VehiclesScreen>("Vehicles", vehicleAction("sell"))},
      {"payments", "the payments of the first sold vehicle", onTab<VehiclesScreen>("Vehicles", vehicleAction("payments"))},
      {"showroom", "the online showroom form of the first vehicle in stock",
       onTab<VehiclesScreen>("Vehicles", vehicleAction("showroom"))},
      {"photo-viewer", "the photo viewer of the first vehicle with photos",
       onTab<VehiclesScreen>("Vehicles", vehicleAction("photo"))},
      {"custody-note", "the custody note of the first consignment vehicle",
       onTab<VehiclesScreen>("Vehicles", vehicleAction("note"))},
      {"papers", "the papers checklist of the first vehicle", onTab<VehiclesScreen>("Vehicles", vehicleAction("papers"))},
      {"harvest", "the harvest form of the first dismantled vehicle",
       onTab<VehiclesScreen>("Vehicles", vehicleAction("harvest"))},
      {"backups", "the list of the app's own backups", overflow("backups")},
      {"edit-log", "the whole shop's edit log page", overflow("editlog")},
      {"help", "the help page with its first topic opened", [](HomeShell& s) -> QString {
         // The help page is created here and pushed onto the shell rather than opened from the
         // overflow menu; once events have run, its first topic card is expanded.
         auto* page = new VeskHelpPage;
         s.pushPage(QStringLiteral("🛟 ") + rt("Help & support"), page);
         QCoreApplication::processEvents();
         auto* first = page->findChild<HelpTopicCard*>();
         if (!first) return QStringLiteral("the help page shows no topic");
         first->setExpanded(true);
         return {};
       }},
      {"side-menu", "the side menu of a narrow window", openSideMenu},
      {"overflow", "the overflow menu", [](HomeShell& s) { return popUpMenuOf(s, "shell.overflowButton"); }},
      {"language-menu", "the language menu", [](HomeShell& s) { return popUpMenuOf(s, "shell.langButton"); }},
      {"job-form", "the new job card form", onTab<ServiceScreen>("Service", openByButton<ServiceScreen>)},
      {"job-menu", "the menu of the first job card", onTab<ServiceScreen>("Service", [](ServiceScreen& s) {
         return onFirstCard(s, "jobId", [&s](qlonglong id, QWidget* card) {
           // The menu opens at the card's centre in global coordinates, and the opener succeeds
           // when openJobMenu returns a menu.
           return s.openJobMenu(id, card->mapToGlobal(card->rect().center())) != nullptr;
         });
       })},
      {"share", "the first job card's bill shared on WhatsApp (saved under a temporary home; nothing is opened)",
       onTab<ServiceScreen>("Service", [](ServiceScreen& s) {
         // Static, so the folder is created on this opener's first run and removed when the
         // program ends; HOME points into it, so the shared bill is written there.
         static QTemporaryDir home;
         qputenv("HOME", home.path().toUtf8());
         // The URL opener is swapped for one that reports success without opening anything, so the
         // share goes through without opening the link.
         urlOpener() = [](const QUrl&) { return true; };
         return onFirstCard(s, "jobId", [&s](qlonglong id, QWidget*) {
           s.runJobAction(id, QStringLiteral("shareBill"));
           // Success here is a message bar on the screen, not a sheet.
           return MessageBar::current(&s) != nullptr;
         });
       })},
      {"job-line", "the add-line form of the first job card", onTab<ServiceScreen>("Service", jobAction("part"))},
      {"labour", "the labour and discount form of the first job card",
       onTab<ServiceScreen>("Service", jobAction("labour"))},
      {"job-payment", "the payment form of the first job card", onTab<ServiceScreen>("Service", jobAction("pay"))},
      {"part-form", "the part form of the first part", onTab<PartsScreen>("Parts", partAction("edit"))},
      {"part-move", "the receive-stock form of the first part", onTab<PartsScreen>("Parts", partAction("receive"))},
      {"po-form", "the new purchase order form", onTab<PurchaseScreen>("Purchase", openByButton<PurchaseScreen>)},
      {"po-line", "the line form of the first order that takes lines",
       onTab<PurchaseScreen>("Purchase", [](PurchaseScreen& s) {
         // Unlike onFirstCard, every card is tried in turn until one order's line action opens a
         // sheet.
         for (QWidget* card : s.listItems()) {
           const qlonglong id = card->property("poId").toLongLong();
           s.runPOAction(id, QStringLiteral("line"));
           if (s.lastSheet()) return QString();
         }
         return QStringLiteral("no purchase order takes lines");
       })},
      {"vendor-form", "the vendor form of the first vendor", onTab<VendorsScreen>("Vendors", [](VendorsScreen& s) {
         return onFirstCard(s, "vendorId", [&s](qlonglong id, QWidget*) {
           s.runVendorAction(id, QStringLiteral("edit"));
           return s.lastSheet() != nullptr;
         });
       })},
      {"expense-form", "the new expense form", onTab<BooksScreen>("Books", openByButton<BooksScreen>)},
      {"placements", "sample notices: a top and a bottom strip and the pop-up", showSamplePlacements},
  }};
  return openers;
}

}  // namespace

// The span views the static vector, so it stays valid for the whole run.
std::span<const ScreenOpener> screenOpeners() { return table(); }

// A linear, case-sensitive comparison against each name. It returns null when no opener has the
// name, which parseArgs reports as an unknown name.
const ScreenOpener* findScreenOpener(const QString& name) {
  for (const ScreenOpener& o : table())
    if (name == QLatin1String(o.name)) return &o;
  return nullptr;
}

}  // namespace motors::snapshot
