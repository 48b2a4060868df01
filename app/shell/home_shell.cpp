/*
 * Builds and runs the main window's shell. A stacked widget holds a busy indicator at index 0, the
 * tabbed body at index 1 and pushed pages above that. Loading the store triggers rebuild, which
 * makes the app bar, nav rail, side menu, overflow menu and one screen per tab, and the automatic
 * backups start then; a language change rebuilds it all. Overflow ids are dispatched by
 * triggerOverflowAction to flows or pushed pages, and the data-wiping ones take a safety copy
 * first. Crossing the wide threshold on resize swaps the rail for the side menu, and ShellKeys
 * adds window-wide Enter and Ctrl+F.
 */
#include "app/shell/home_shell.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/platform/accessible_names.h"
#include "app/family/family_buttons.h"
#include "app/family/placements.h"
#include "app/family/zoom.h"
#include "app/screens/backups_screen.h"
#include "app/screens/edit_log_view.h"
#include "app/screens/calendar_screen.h"
#include "app/screens/care_screen.h"
#include "app/screens/custody_screen.h"
#include "app/screens/money_owed_screen.h"
#include "app/screens/trip_register_screen.h"
#include "app/screens/gst_screen.h"
#include "app/screens/enquiries_screen.h"
#include "app/screens/guide_screen.h"
#include "app/screens/link_screen.h"
#include "app/screens/shop_settings.h"
#include "app/screens/sync_button.h"
#include "app/i18n/i18n.h"
#include "app/shell/auto_backups.h"
#include "app/shell/backup_flows.h"
#include "app/shell/csv_export_flow.h"
#include "app/shell/motors_app.h"
#include "app/shell/screen_context.h"
#include "app/shell/shell_pieces.h"
#include "app/shell/store_model.h"
#include "app/theme/hud_background.h"
#include "app/theme/hud_metrics.h"
#include "app/theme/hud_theme.h"
#include "app/theme/icons.h"
#include "app/widgets/message_bar.h"
#include "core/store/motor_store.h"


namespace motors {

namespace {

// Desktop keys for the whole window the shell is in: Enter presses the
// focused button as Space does (outside a dialog Qt leaves Enter unused, and
// inside one it would press the default button instead), and Ctrl+F goes to
// the search of the page in front from wherever the focus is.
class ShellKeys : public QObject {
 public:
  // Installed on the application, so it sees key events before any widget in any window does.
  explicit ShellKeys(HomeShell* shell) : QObject(shell), shell_(shell) { qApp->installEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    // ShortcutOverride is watched too, so Ctrl+F can be claimed before a shortcut fires.
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride) return false;
    auto* w = qobject_cast<QWidget*>(watched);
    // Only once per key, where it first arrives, and only in the shell's window.
    QWidget* focus = QApplication::focusWidget();
    // With no focus widget the keys go to the window itself, so only the window is accepted then.
    if (!w || (focus ? w != focus : !w->isWindow()) || w->window() != shell_->window()) return false;
    // While a menu or other pop-up is open its keys are left to it.
    if (QApplication::activePopupWidget()) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->matches(QKeySequence::Find)) {
      // Inside any QDialog ancestor the key is not taken, so the dialog keeps its own handling.
      QLineEdit* search = inDialog(w) ? nullptr : shell_->currentSearch();
      if (!search) return false;
      // Accepting the override turns the key into a key press: no shortcut of a
      // screen competes with this one.
      if (type == QEvent::ShortcutOverride) {
        event->accept();
        return true;
      }
      // Selecting all lets the next typing replace the previous search.
      search->setFocus(Qt::ShortcutFocusReason);
      search->selectAll();
      return true;
    }
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    // Only a plain Enter press counts: keypad Enter passes because KeypadModifier is masked off,
    // while Shift+Enter, Ctrl+Enter and held-down repeats go on to the widget.
    if (type != QEvent::KeyPress || !enter || key->isAutoRepeat() ||
        (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
      return false;
    auto* button = qobject_cast<QAbstractButton*>(w);
    // Boxes to tick keep Enter for the form they are in.
    if (!button || !button->isEnabled() || w->inherits("QCheckBox") || w->inherits("QRadioButton")) return false;
    // Returning true stops the key reaching the button's own handler or a dialog's default button.
    button->click();
    return true;
  }

 private:
  static bool inDialog(QWidget* w) {
    for (; w; w = w->parentWidget())
      if (qobject_cast<QDialog*>(w)) return true;
    return false;
  }

  HomeShell* shell_;
};

}  // namespace

HomeShell::HomeShell(MotorsApp& app, QWidget* parent) : QWidget(parent), app_(app) {
  setObjectName(QStringLiteral("shell"));
  // Icon-only controls anywhere in the app take their tool tips as their names.
  ensureAccessibleNames();
  // Screens get the app and two callbacks into this shell: pushing a page over the tabs, and
  // jumping to a tab by its untranslated label.
  context_ = std::make_unique<ScreenContext>(ScreenContext{
      app_, [this](const QString& title, QWidget* page) { pushPage(title, page); },
      [this](const QString& tabLabel) { showTabByLabel(tabLabel); }});
  tabs_ = motorTabs();
  new ShellKeys(this);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  root_ = new QStackedWidget(this);
  layout->addWidget(root_);
  // Stays until the app closes: a broken edit log is not a passing message.
  logWarning_ = new QLabel(this);
  logWarning_->setObjectName(QStringLiteral("shell.logWarning"));
  logWarning_->setWordWrap(true);
  logWarning_->setContentsMargins(hud::kPanelPadding, hud::kFieldPadding, hud::kPanelPadding, hud::kFieldPadding);
  logWarning_->hide();
  // Inserted above root_, so the warning sits at the top of the window over every page.
  layout->insertWidget(0, logWarning_);
  // The warning's text and colours are rebuilt when the log is checked, when the language changes
  // and when the theme changes.
  connect(&app_, &MotorsApp::editLogChecked, this, [this] { refreshLogWarning(); });
  connect(&appLang(), &AppLang::changed, this, [this] { refreshLogWarning(); });
  connect(&hudThemeNotifier(), &HudThemeNotifier::changed, this, [this] { refreshLogWarning(); });
  progress_ = new BusyIndicator;
  progress_->setObjectName(QStringLiteral("shell.progress"));
  // The busy indicator stays at root_'s index 0 for good; the body is added at index 1 once the
  // store has loaded.
  root_->addWidget(progress_);

  connect(&app_, &MotorsApp::loaded, this, &HomeShell::onLoaded);
  connect(&appLang(), &AppLang::changed, this, [this] { rebuild(); });
  // The title is updated only once the body exists; the enquiries entry's marker follows every
  // store change.
  connect(&app_.model(), &StoreModel::changed, this, [this] {
    if (app_.isLoaded() && shell_) refreshTitle();
    refreshEnquiriesEntry();
  });
  // If the app loaded before the shell was made, loaded has already fired, so onLoaded runs here
  // instead.
  if (app_.isLoaded()) onLoaded();
}

HomeShell::~HomeShell() = default;

void HomeShell::onLoaded() {
  // The body is built here once; after that only a language change rebuilds it.
  if (loadedShown_) return;
  loadedShown_ = true;
  rebuild();
  // Started once the body exists and the store is loaded, so the first daily check can write.
  startAutoBackups(app_, this);
  const MotorStore& store = app_.store();
  if (!store.problemText().empty()) {
    // Shown once: the unreadable text is kept aside, never destroyed.
    QString text = store.problemKey().empty()
                       ? t("The saved data could not be read and could not be kept aside, so nothing is saved until the app is restarted.")
                       : t("The saved data could not be read, so the app started empty. It was kept aside as %1.")
                             .arg(QString::fromStdString(store.problemKey()));
    // Deferred until control returns to the event loop; 10000 ms keeps it up for ten seconds.
    QTimer::singleShot(0, this, [this, text] { MessageBar::show(this, text, 10000); });
  }
}

QString HomeShell::tabLabel(int index) const {
  if (index < 0 || index >= tabCount()) return {};
  return t(tabs_[static_cast<size_t>(index)].label);
}

QString HomeShell::titleText() const {
  const std::string& name = app_.store().shopName();
  QString title = name.empty() ? t("Vehicles") : QString::fromStdString(name);
  // Only in the wide layout is the current tab's label added after " · ".
  if (isWide() && tabCount() > 0) title += QStringLiteral(" · ") + tabLabel(tab_);
  return title;
}

QString HomeShell::windowTitleText() const {
  const std::string& name = app_.isLoaded() ? app_.store().shopName() : std::string();
  QString title = name.empty() ? t("Vehicles") : QString::fromStdString(name);
  // The topmost pushed page names the window; otherwise the current tab once the body exists.
  // Nothing is added when that name equals the shop title.
  const QString screen = !pageTitles_.empty() ? pageTitles_.back() : (shell_ ? tabLabel(tab_) : QString());
  if (!screen.isEmpty() && screen != title) title += QStringLiteral(" — ") + screen;
  return title;
}

QWidget* HomeShell::currentPage() const {
  // With pages pushed, the top of root_ is in front; otherwise the current tab's screen, and
  // nothing while the busy indicator shows.
  if (pageDepth() > 0) return root_->currentWidget();
  if (root_->currentWidget() == shell_ && screens_) return screens_->currentWidget();
  return nullptr;
}

QLineEdit* HomeShell::currentSearch() const {
  QWidget* page = currentPage();
  if (!page) return nullptr;
  // Search fields are recognised by an object name ending in ".search"; the first visible, enabled
  // one found in the page is used.
  for (QLineEdit* edit : page->findChildren<QLineEdit*>())
    if (edit->objectName().endsWith(QLatin1String(".search")) && edit->isVisible() && edit->isEnabled()) return edit;
  return nullptr;
}

void HomeShell::selectTab(int index) {
  // Screens, rail and side menu are kept on the same index; out-of-range indexes are ignored.
  if (index < 0 || index >= tabCount()) return;
  tab_ = index;
  if (screens_) screens_->setCurrentIndex(index);
  if (rail_) rail_->setCurrent(index);
  if (sideMenu_) sideMenu_->setCurrent(index);
  refreshTitle();
}

void HomeShell::rebuild() {
  // Before load there is nothing to build; onLoaded's rebuild picks up the current language.
  if (!app_.isLoaded()) return;
  // Pages over the shell are closed: they are rebuilt in the new language on demand.
  while (root_->count() > 1) {
    QWidget* w = root_->widget(root_->count() - 1);
    root_->removeWidget(w);
    // Everything above the busy indicator, the old body included, is taken off and deleted later
    // rather than at once, so no widget is freed while its own event is still being handled.
    w->deleteLater();
  }
  pageTitles_.clear();
  shell_ = new QWidget;
  shell_->setObjectName(QStringLiteral("shell.body"));
  auto* outer = new QVBoxLayout(shell_);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);

  bar_ = new ShellAppBar(shell_);
  outer->addWidget(bar_);
  connect(bar_, &ShellAppBar::menuClicked, this, &HomeShell::openSideMenu);
  connect(bar_, &ShellAppBar::themeClicked, this, &HomeShell::toggleThemeAnimated);

  auto* row = new QHBoxLayout;
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  QStringList labels, icons;
  for (const auto& tab : tabs_) {
    labels << t(tab.label);
    icons << QString::fromLatin1(tab.icon);
  }
  rail_ = new NavRail(labels, icons, shell_);
  connect(rail_, &NavRail::selected, this, &HomeShell::selectTab);
  row->addWidget(rail_);
  divider_ = new VerticalDivider(shell_);
  row->addWidget(divider_);

  screens_ = new QStackedWidget;
  for (auto& tab : tabs_) {
    // A tab without a maker, or whose maker returns null, gets an empty widget, so stack indexes
    // still match tab indexes.
    QWidget* screen = tab.make ? tab.make(*context_) : nullptr;
    if (!screen) screen = new QWidget;
    screens_->addWidget(new HudBackground(screen));
  }
  row->addWidget(screens_, 1);
  outer->addLayout(row, 1);

  // The side menu is a child of the body, sized to it in resizeEvent and openSideMenu.
  sideMenu_ = new SideMenu(labels, icons, shell_);
  connect(sideMenu_, &SideMenu::selected, this, &HomeShell::selectTab);

  buildOverflowMenu();
  bar_->setOverflowMenu(overflow_);
  bar_->setLanguageMenu(buildLanguageMenu(bar_));
  // The sync button opens the same Website link page as the overflow entry.
  bar_->setSyncButton(new SyncButton(app_.sync(), [this] { triggerOverflowAction(QStringLiteral("link")); }, bar_));
  bar_->setFamilyButtons(
      new VeskAppsButton([this](const QString& title, QWidget* page) { pushPage(title, page); }, bar_));

  QWidget* old = root_->count() > 1 ? root_->widget(1) : nullptr;
  root_->insertWidget(1, shell_);
  if (old) {
    root_->removeWidget(old);
    old->deleteLater();
  }
  // Index 1 is the new body, brought in front of the busy indicator.
  root_->setCurrentIndex(1);
  // wasWide_ is set before rebuildChrome, so resizeEvent reacts only to a later change of layout.
  wasWide_ = isWide();
  rebuildChrome();
  // The previous tab is kept and clamped to the tabs there are, e.g. tab 5 with 3 tabs selects 2;
  // with no tabs nothing is selected.
  selectTab(std::min(tab_, std::max(0, tabCount() - 1)));
}

void HomeShell::rebuildChrome() {
  if (!shell_) return;
  const bool wide = isWide();
  rail_->setVisible(wide);
  divider_->setVisible(wide);
  bar_->setMenuButtonVisible(!wide);
  // Going wide closes an open side menu, since the rail takes its place.
  if (wide) sideMenu_->closeMenu();
  refreshTitle();
}

void HomeShell::refreshTitle() {
  // The window title is set even before the body exists; the bar and side menu are set only once
  // built.
  if (QWidget* top = window()) top->setWindowTitle(windowTitleText());
  if (!bar_) return;
  const MotorStore& store = app_.store();
  bar_->setTitle(titleText(), QString::fromStdString(store.shopLogo()));
  const std::string& name = store.shopName();
  sideMenu_->setHeader(name.empty() ? t("Vehicles") : QString::fromStdString(name),
                       QString::fromStdString(store.shopTagline()), QString::fromStdString(store.shopLogo()));
}

void HomeShell::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The chrome is rebuilt only when the width crosses the wide threshold, not on every resize.
  if (shell_ && isWide() != wasWide_) {
    wasWide_ = isWide();
    rebuildChrome();
  }
  // The side menu is kept the size of the body whether it is open or not.
  if (sideMenu_) sideMenu_->setGeometry(shell_ ? shell_->rect() : rect());
}

void HomeShell::openSideMenu() {
  if (!sideMenu_ || isWide()) return;
  sideMenu_->setGeometry(shell_->rect());
  sideMenu_->openMenu();
}

bool HomeShell::sideMenuOpen() const { return sideMenu_ && sideMenu_->isOpen(); }

void HomeShell::buildOverflowMenu() {
  // Parented to the body, so a rebuild deletes the old menu with it; the id list is cleared to
  // match.
  overflow_ = new QMenu(shell_);
  overflow_->setObjectName(QStringLiteral("shell.overflowMenu"));
  overflowActions_.clear();
  // Each action's object name is "overflow." plus its id, and the pair is kept in overflowActions_
  // for the id list and the enquiries marker.
  auto add = [this](const QString& id, const QString& text) {
    QAction* a = overflow_->addAction(text);
    a->setObjectName(QStringLiteral("overflow.") + id);
    connect(a, &QAction::triggered, this, [this, id] { triggerOverflowAction(id); });
    overflowActions_.emplace_back(id, a);
  };
  add(QStringLiteral("link"), QStringLiteral("☁️ ") + t("Website link"));
  add(QStringLiteral("care"), QStringLiteral("🛡️ ") + t("Customer care"));
  // Left without text here; refreshEnquiriesEntry at the end of this method sets it.
  add(QStringLiteral("enquiries"), QString());
  add(QStringLiteral("calendar"), QStringLiteral("📅 ") + t("Calendar"));
  add(QStringLiteral("custody"), QStringLiteral("🤝 ") + t("Custody register"));
  add(QStringLiteral("trips"), QStringLiteral("🚗 ") + t("Trip register"));
  add(QStringLiteral("owed"), QStringLiteral("💰 ") + t("Money owed"));
  add(QStringLiteral("guide"), QStringLiteral("📘 ") + t("Business guide"));
  add(QStringLiteral("gst"), QStringLiteral("🧾 ") + t("GST returns"));
  add(QStringLiteral("shop"), t("Shop / branding"));
  add(QStringLiteral("export"), t("Export backup"));
  add(QStringLiteral("restore"), t("Restore from backup"));
  add(QStringLiteral("backups"), QStringLiteral("🗄️ ") + t("Backups"));
  add(QStringLiteral("csv"), QStringLiteral("📊 ") + t("Export for accountant (CSV)"));
  add(QStringLiteral("editlog"), QStringLiteral("🕘 ") + t("Edit log"));
  // Reset and clear, which wipe data, sit below the separator.
  overflow_->addSeparator();
  add(QStringLiteral("reset"), t("Reset to demo data"));
  add(QStringLiteral("clear"), t("Clear all data"));
  add(QStringLiteral("about"), t("About"));
  refreshEnquiriesEntry();
}

void HomeShell::refreshLogWarning() {
  const QString problem = app_.editLogProblem();
  logWarning_->setVisible(!problem.isEmpty());
  if (problem.isEmpty()) return;
  logWarning_->setText(
      QStringLiteral("⚠️ ") +
      t("The edit log was altered outside the app (%1). Entries from there on cannot be trusted.").arg(problem));
  logWarning_->setAccessibleName(logWarning_->text());
  const auto& c = currentHudTheme().colors;
  // The selector names this label's object name only (the dot escaped), and both colours come from
  // the current theme.
  logWarning_->setStyleSheet(QStringLiteral("QLabel#shell\\.logWarning { background: %1; color: %2; }")
                                 .arg(c.danger.name(), c.onDanger.name()));
}

void HomeShell::refreshEnquiriesEntry() {
  // The marker says that new enquiries wait.
  for (const auto& [id, action] : overflowActions_)
    if (id == QLatin1String("enquiries"))
      action->setText(QStringLiteral("📨 ") + t("Enquiries") +
                      (app_.isLoaded() && hasNewEnquiries(app_.store()) ? QStringLiteral(" •") : QString()));
}

void HomeShell::showTabByLabel(const QString& label) {
  for (int i = 0; i < tabCount(); ++i) {
    // Tabs are matched by their untranslated label, so callers pass the label as declared, not as
    // shown.
    if (QLatin1String(tabs_[static_cast<size_t>(i)].label) != label) continue;
    while (pageDepth() > 0) popPage();
    selectTab(i);
    return;
  }
}

QMenu* HomeShell::buildLanguageMenu(QWidget* parent) {
  auto* menu = new QMenu(parent);
  menu->setObjectName(QStringLiteral("shell.languageMenu"));
  const QString current = appLang().code();
  const QColor accent = currentHudTheme().colors.accent;
  const qreal dpr = devicePixelRatioF();
  // A transparent icon of the check's size keeps the other languages' names in line with the
  // checked one; it is drawn at the screen's pixel ratio, e.g. a ratio of 2 doubles its pixel
  // size.
  QPixmap blank(QSize(hud::kSmallIcon, hud::kSmallIcon) * dpr);
  blank.setDevicePixelRatio(dpr);
  blank.fill(Qt::transparent);
  for (const Language& lang : languages()) {
    const QString code = QString::fromLatin1(lang.code);
    QAction* a = menu->addAction(QString::fromUtf8(lang.nativeName));
    a->setData(code);
    a->setIcon(code == current ? QIcon(tintedIcon(hudIcon(QStringLiteral("check")), hud::kSmallIcon, accent, dpr))
                               : QIcon(blank));
    // Only the code is captured, so the handler does not depend on this loop's variables.
    connect(a, &QAction::triggered, this, [code] { setLang(code); });
  }
  return menu;
}

QStringList HomeShell::overflowActionIds() const {
  QStringList ids;
  for (const auto& [id, action] : overflowActions_) ids << id;
  return ids;
}

QMenu* HomeShell::overflowMenu() const { return overflow_; }

// An id not listed below does nothing.
void HomeShell::triggerOverflowAction(const QString& id) {
  MotorStore& store = app_.store();
  QWidget* screen = this;
  if (id == QLatin1String("export")) {
    exportBackupFile(screen, store.exportBackupPieces());
  } else if (id == QLatin1String("restore")) {
    // The safety copy is taken only after the user chose a file, confirmed and the file was read,
    // just before the store is replaced.
    restoreBackupFile(screen, [this, &store](PaddedText text) {
      takeSafetyCopy(rolling::Kind::BeforeRestore);
      return store.restoreBackup(std::move(text));
    });
  } else if (id == QLatin1String("reset")) {
    // safetyCopy takes its snapshot at call time, so it must come before the store changes.
    takeSafetyCopy(rolling::Kind::BeforeReset);
    store.resetAll();
  } else if (id == QLatin1String("clear")) {
    takeSafetyCopy(rolling::Kind::BeforeClear);
    store.clearAll();
  } else if (id == QLatin1String("backups")) {
    // The screen is handed the shell's backups object, which is null if backups never started.
    pushPage(t("Backups"), createBackupsScreen(*context_, autoBackupsOf(this)));
  } else if (id == QLatin1String("csv")) {
    exportCsvFlow(screen, store);
  } else if (id == QLatin1String("editlog")) {
    pushPage(t("Edit log"), new EditLogPage(store));
  } else if (id == QLatin1String("about")) {
    showAbout();
  } else if (id == QLatin1String("link")) {
    pushPage(t("Website link"), createLinkScreen(*context_));
  } else if (id == QLatin1String("care")) {
    pushPage(t("Customer care"), createCareScreen(*context_));
  } else if (id == QLatin1String("enquiries")) {
    pushPage(t("Enquiries"), createEnquiriesScreen(*context_));
  } else if (id == QLatin1String("calendar")) {
    pushPage(t("Calendar"), createCalendarScreen(*context_));
  } else if (id == QLatin1String("custody")) {
    pushPage(t("Custody register"), createCustodyScreen(*context_));
  } else if (id == QLatin1String("owed")) {
    pushPage(t("Money owed"), createMoneyOwedScreen(*context_));
  } else if (id == QLatin1String("trips")) {
    pushPage(t("Trip register"), createTripRegisterScreen(*context_));
  } else if (id == QLatin1String("gst")) {
    pushPage(t("GST returns"), createGstScreen(*context_));
  } else if (id == QLatin1String("guide")) {
    pushPage(t("Business guide"), createGuideScreen());
  } else if (id == QLatin1String("shop")) {
    showShopSettings(screen, store);
  }
}

void HomeShell::takeSafetyCopy(rolling::Kind kind) {
  // Without an AutoBackups object no copy is made and the action still goes on.
  if (AutoBackups* backups = autoBackupsOf(this)) backups->safetyCopy(kind);
}

void HomeShell::showAbout() {
  auto* dialog = new AboutDialog(this);
  // Opened window-modal and deleted when closed, so each About is a new dialog.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->open();
}

void HomeShell::pushPage(const QString& title, QWidget* page) {
  // The page is wrapped in HudBackground, VeskZoom, VeskPlacesHost and a PushedPage with the
  // title, whose backRequested pops it.
  auto* wrapper = new PushedPage(title, new VeskPlacesHost(new VeskZoom(new HudBackground(page))));
  connect(wrapper, &PushedPage::backRequested, this, &HomeShell::popPage);
  root_->addWidget(wrapper);
  root_->setCurrentWidget(wrapper);
  // pageTitles_ grows in step with the pages above the body, so its last title names the page in
  // front.
  pageTitles_.push_back(title);
  refreshTitle();
}

void HomeShell::popPage() {
  // The busy indicator and the body, at indexes 0 and 1, are never popped.
  if (root_->count() <= 2) return;
  QWidget* top = root_->widget(root_->count() - 1);
  root_->removeWidget(top);
  top->deleteLater();
  root_->setCurrentIndex(root_->count() - 1);
  if (!pageTitles_.empty()) pageTitles_.pop_back();
  refreshTitle();
}

// Pushed pages start at index 2, e.g. a count of 4 means two pages.
int HomeShell::pageDepth() const { return std::max(0, root_->count() - 2); }

void HomeShell::toggleThemeAnimated() {
  QWidget* top = window();
  QPixmap frame;
  // The window is grabbed before the theme changes, so the overlay shows the old look; a hidden
  // window just switches.
  if (top && top->isVisible()) frame = top->grab();
  app_.toggleTheme();
  if (!frame.isNull()) fadeFrom(frame);
}

void HomeShell::fadeFrom(const QPixmap& frame) {
  // A 200 ms cross-fade: the old look is laid over the new one and fades out.
  QWidget* top = window();
  auto* overlay = new QLabel(top);
  // Clicks pass through the overlay while it fades.
  overlay->setAttribute(Qt::WA_TransparentForMouseEvents);
  overlay->setPixmap(frame);
  overlay->setGeometry(top->rect());
  auto* effect = new QGraphicsOpacityEffect(overlay);
  overlay->setGraphicsEffect(effect);
  overlay->show();
  overlay->raise();
  // The animation is a child of the overlay, so deleting the overlay when it finishes removes
  // both.
  auto* anim = new QPropertyAnimation(effect, "opacity", overlay);
  anim->setDuration(200);
  anim->setStartValue(1.0);
  anim->setEndValue(0.0);
  connect(anim, &QPropertyAnimation::finished, overlay, &QObject::deleteLater);
  anim->start();
}

}  // namespace motors
