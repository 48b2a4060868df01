/*
 * Shows the dealer's vehicles as a filtered, searchable list of cards. Each card has a menu of
 * actions and a strip of photos. The constructor builds the filter chips, the search field with
 * its Find shortcut, and a floating Add button. A chip or search change rebuilds the list through
 * fill, which narrows it with vehicleList and matchesSearch and builds each card with buildCard
 * under a key made from the revisions of what the card shows. menuEntries decides what each
 * vehicle offers. fillMenu and runAction both consult it, so a chosen action runs only if the
 * vehicle still offers it. Photos are read off the UI thread and removed by uid after a question.
 */
#include "app/screens/vehicles_screen.h"

#include "app/screens/edit_log_view.h"

#include <QApplication>
#include <QBuffer>
#include <QEvent>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QThreadPool>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <memory>

#include "app/family/registry.h"
#include "app/i18n/i18n.h"
#include "app/papers/paper_print.h"
#include "app/papers/paper_share.h"
#include "app/platform/dialogs.h"
#include "app/screens/custody_screen.h"
#include "app/screens/harvest_form.h"
#include "app/screens/invoice_party_form.h"
#include "app/screens/papers_sheet.h"
#include "app/screens/payments_sheet.h"
#include "app/screens/photo_viewer.h"
#include "app/screens/sale_form.h"
#include "app/screens/showroom_form.h"
#include "app/screens/trip_forms.h"
#include "app/screens/vehicle_form.h"
#include "app/shell/motors_app.h"
#include "app/shell/screen_context.h"
#include "app/theme/hud_metrics.h"
#include "app/theme/hud_theme.h"
#include "app/theme/icons.h"
#include "app/widgets/decor.h"
#include "app/widgets/empty_state.h"
#include "app/widgets/message_bar.h"
#include "core/figures/accounts.h"
#include "core/figures/kpis.h"
#include "core/format/format.h"
#include "core/store/motor_store.h"

namespace motors {

namespace {

// Edge of the head picture on each card, used both for the first photo and for the type icon
// avatar.
constexpr int kAvatar = 48;
// Edge of each photo tile and of the add tile. The remove button's position and the strip's fixed
// height are both derived from it.
constexpr int kThumb = 84;
constexpr int kCardGap = 12;
constexpr int kHeadGap = 12;
// Figures fill the grid row by row: figure index 4 goes to row 4/3 = 1, column 4%3 = 1.
constexpr int kFigureColumns = 3;
constexpr int kFigureGapH = 18;
constexpr int kFigureGapV = 10;
constexpr int kStripGap = 8;
constexpr int kIconSize = 18;
// The remove button sits kRemoveInset in from a tile's top-right corner: x = 84 - 22 - 3 = 59 and
// y = 3.
constexpr int kRemoveSize = 22;
constexpr int kRemoveInset = 3;
constexpr int kFabMargin = 20;
// Below this many photos the strip suggests taking more.
constexpr size_t kPhotosWanted = 12;

const HudPalette& colours() { return currentHudTheme().colors; }

// Any other type, including an empty one, gets the car icon.
QString typeIcon(const std::string& vtype) {
  if (vtype == "bike" || vtype == "scooter" || vtype == "cycle") return QStringLiteral("bike");
  if (vtype == "truck" || vtype == "tractor") return QStringLiteral("truck");
  if (vtype == "auto") return QStringLiteral("auto_rickshaw");
  return QStringLiteral("car");
}

// Any other state, Dismantled among them, uses the accent colour.
QColor statusColour(VehicleStatus status) {
  const HudPalette& pal = colours();
  switch (status) {
    case VehicleStatus::Sold: return pal.success;
    case VehicleStatus::Reserved: return pal.warning;
    case VehicleStatus::Returned: return pal.danger;
    default: return pal.accent;
  }
}

// The icon is drawn at kIconSize and the owner's device pixel ratio. It is tinted from theme
// colours, which is why the screen redraws its icons when the theme changes.
QIcon tinted(const char* name, const QColor& colour, const QWidget* owner) {
  return QIcon(tintedIcon(hudIcon(QString::fromLatin1(name)), kIconSize, colour, owner->devicePixelRatioF()));
}

// A registration as compared by the search: lower case, no spaces.
QString compactReg(const QString& text) {
  // Removes every whitespace character and case-folds, so "MH 12 AB 1234" and "mh12ab1234" compare
  // equal.
  QString out;
  out.reserve(text.size());
  for (QChar c : text)
    if (!c.isSpace()) out += c;
  return out.toCaseFolded();
}

// An absent field never matches. key must already be case-folded, as matchesSearch supplies it.
bool contains(const std::optional<std::string>& field, const QString& key) {
  return field && QString::fromStdString(*field).toCaseFolded().contains(key);
}

// What a picked photo file becomes: its Base64 text, or nothing when it could
// not be read or is no picture.
std::optional<std::string> readPhotoFile(const QString& path) {
  // The whole image is decoded only to prove that the bytes are a picture. What is returned is the
  // Base64 of the original file bytes, so the file's own format is kept. An empty or unreadable
  // file gives nothing.
  try {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError || bytes.isEmpty()) return std::nullopt;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    if (reader.read().isNull()) return std::nullopt;
    return bytes.toBase64().toStdString();
  } catch (const std::exception&) {
    // A huge file may not fit in memory twice over (bytes and text).
    return std::nullopt;
  }
}

// The thumbnails scroll sideways; an upright wheel scrolls the list instead.
class PhotoRow : public QScrollArea {
 public:
  using QScrollArea::QScrollArea;

 protected:
  // A purely upright wheel is ignored, so it passes to the enclosing list and scrolls that. Any
  // sideways component scrolls the row.
  void wheelEvent(QWheelEvent* event) override {
    if (event->angleDelta().x() == 0) {
      event->ignore();
      return;
    }
    QScrollArea::wheelEvent(event);
  }
};

}  // namespace

VehiclesScreen::VehiclesScreen(ScreenContext& ctx, QWidget* parent)
    : ListScreen(ctx, QStringLiteral("vehicles"), parent), ctx_(ctx) {
  // One chip is made per entry of kVehicleFilters. The chip whose filter equals filter_'s current
  // value starts selected.
  QList<std::pair<QString, QString>> chips;
  QString selected;
  for (const VehicleFilterChoice& choice : kVehicleFilters) {
    chips.append({QString::fromLatin1(choice.value), t(choice.chipText)});
    if (choice.filter == filter_) selected = QString::fromLatin1(choice.value);
  }
  auto* row = new FilterChips(chips, selected, objectName(), this);
  row->setObjectName(pieceName(QStringLiteral("filter")));
  // The chosen key is mapped back to its filter. A key matching no entry leaves filter_ as it was
  // but still rebuilds.
  connect(row, &FilterChips::chosen, this, [this](const QString& key) {
    for (const VehicleFilterChoice& choice : kVehicleFilters)
      if (key == QLatin1String(choice.value)) filter_ = choice.filter;
    rebuild();
    scrollArea()->ensureVisible(0, 0);
  });
  header()->addWidget(row);

  search_ = new QLineEdit(this);
  search_->setObjectName(pieceName(QStringLiteral("search")));
  search_->setClearButtonEnabled(true);
  search_->addAction(tinted("search", colours().muted, this), QLineEdit::LeadingPosition);
  search_->installEventFilter(this);
  // Only a change in the trimmed text rebuilds: typing a trailing space leaves the list as it is.
  // After a real change the list scrolls back to the top.
  connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
    const QString key = text.trimmed();
    if (key == searchText_) return;
    searchText_ = key;
    rebuild();
    scrollArea()->ensureVisible(0, 0);
  });
  auto* searchBox = new QWidget(this);
  auto* searchRow = new QHBoxLayout(searchBox);
  searchRow->setContentsMargins(hud::kPanelPadding, 0, hud::kPanelPadding, 0);
  searchRow->addWidget(search_);
  header()->addWidget(searchBox);
  auto* find = new QShortcut(QKeySequence::Find, this);
  // With this context the shortcut fires only while focus is inside this screen.
  find->setContext(Qt::WidgetWithChildrenShortcut);
  connect(find, &QShortcut::activated, this, [this] {
    search_->setFocus(Qt::ShortcutFocusReason);
    search_->selectAll();
  });

  // The button is placed in no layout. placeAddButton positions it by hand over the bottom-right
  // corner.
  add_ = new QPushButton(this);
  add_->setObjectName(pieceName(QStringLiteral("add")));
  add_->setCursor(Qt::PointingHandCursor);
  connect(add_, &QPushButton::clicked, this, [this] { showVehicleForm(ctx_, this, std::nullopt); });

  // Runs at construction and again on every language or theme change. It resets all
  // language-dependent texts and the theme-tinted icons, then re-places the Add button, whose size
  // follows its text.
  auto texts = [this, row] {
    for (const VehicleFilterChoice& choice : kVehicleFilters)
      row->setChipText(QString::fromLatin1(choice.value), t(choice.chipText));
    search_->setPlaceholderText(t("Search by registration, make, model, buyer or owner"));
    search_->setAccessibleName(t("Search vehicles"));
    add_->setText(t("Add vehicle"));
    add_->setAccessibleName(t("Add vehicle"));
    add_->setIcon(tinted("add", colours().onPrimary, this));
    placeAddButton();
  };
  texts();
  connect(&appLang(), &AppLang::changed, this, texts);
  connect(&hudThemeNotifier(), &HudThemeNotifier::changed, this, texts);
}

// An empty or all-space search matches every vehicle. The registration is compared in compact
// form, so spaces on either side are ignored and "mh12" matches "MH 12 AB 1234". Make, model,
// source name and the sale's buyer are compared as case-folded substrings with their spaces kept.
bool VehiclesScreen::matchesSearch(const MotorStore& store, const Vehicle& v, const QString& search) {
  const QString key = search.trimmed().toCaseFolded();
  if (key.isEmpty()) return true;
  const QString reg = compactReg(key);
  if (v.regNo && !reg.isEmpty() && compactReg(QString::fromStdString(*v.regNo)).contains(reg)) return true;
  if (contains(v.make, key) || contains(v.model, key) || contains(v.sourceName, key)) return true;
  const Sale* sale = store.saleForVehicle(v.id);
  return sale && contains(sale->buyerName, key);
}

// The filter chip narrows the list first and the search narrows it further. When nothing is left,
// the same empty state is shown whether there are no vehicles at all or no matches.
void VehiclesScreen::fill(QVBoxLayout* column) {
  auto list = vehicleList(store().vehicles().items(), filter_);
  if (!searchText_.isEmpty()) {
    const MotorStore& s = store();
    std::erase_if(list, [&](const Vehicle* v) { return !matchesSearch(s, *v, searchText_); });
  }
  if (list.empty()) {
    auto* empty = new EmptyState(hudIcon(QStringLiteral("car")), t("No vehicles here yet."));
    empty->setObjectName(pieceName(QStringLiteral("empty")));
    column->addWidget(empty);
    return;
  }
  // The first callback builds a card and registers it with the list. The second gives the key of
  // revisions that stands for the card's content.
  addRecordItems<Vehicle>(
      column, list, kCardGap, &MotorStore::vehicles,
      [this](const Vehicle& v, int i) -> QWidget* {
        QWidget* card = buildCard(v, i);
        addToList(card);
        return card;
      },
      [this](const Vehicle& v) -> CardKey {
        // Everything the card shows: the vehicle (photos included), its sale and its payments.
        const MotorStore& s = store();
        CardKey key{revisionOf(s.vehicles(), v.id)};
        if (const Sale* sale = s.saleForVehicle(v.id)) key.push_back(revisionOf(s.sales(), sale->id));
        const auto& payments = s.payments();
        // Every payment in the store is scanned. Each one for this vehicle adds its own revision,
        // so adding, editing or removing one changes the key.
        for (size_t i = 0; i < payments.size(); ++i)
          if (payments[i].vehicleId == v.id) key.push_back(payments.revision(i));
        // Out on a trip or not: the card's line and its menu follow it.
        if (const Trip* trip = s.openTrip(v.id)) key.push_back(static_cast<uint64_t>(trip->id) << 1 | 1);
        // With an open trip the key gains (id << 1) | 1, so trip 5 adds 11. Starting or ending a
        // trip therefore changes the key.
        return key;
      });
}

// Edit, papers, history and delete are always offered, and the order here is the menu order.
// Payment and receipt entries need a sale that can take payment, and gstParty also needs GST to be
// active. Only one of endTrip and startTrip appears, and startTrip only for a vehicle in stock
// with no open trip. The number entry needs a non-empty registration.
QList<VehicleMenuEntry> VehiclesScreen::menuEntries(const MotorStore& store, const Vehicle& v) {
  const bool inStock = v.inStock();
  QList<VehicleMenuEntry> entries;
  auto add = [&entries](const char* action, const QString& text) {
    entries.append({QString::fromLatin1(action), text});
  };
  add("edit", t("Edit"));
  if (v.canBeSold()) add("sell", t("Record sale"));
  add("papers", QStringLiteral("📄 ") + t("Papers checklist"));
  if (inStock) add("showroom", QStringLiteral("🌐 ") + t("Online showroom") + (v.publicOn ? QStringLiteral(" ✓") : QString()));
  if (saleAccount(store, v.id).canTakePayment) {
    add("payments", QStringLiteral("💳 ") + t("Payments"));
    add("shareReceipt", QStringLiteral("🧾 ") + t("Share receipt on WhatsApp"));
    add("printReceipt", QStringLiteral("🖨️ ") + t("Print receipt"));
    if (store.gstActive()) add("gstParty", QStringLiteral("🧾 ") + t("Customer GSTIN and place of supply"));
  }
  // Only a vehicle the dealer holds is driven, and only one trip at a time.
  if (store.openTrip(v.id)) add("endTrip", QStringLiteral("🏁 ") + t("End trip"));
  else if (inStock) add("startTrip", QStringLiteral("🚗 ") + t("Start trip"));
  if (v.isConsignment()) add("note", QStringLiteral("🧾 ") + t("Custody note"));
  if (v.canBeReturned()) add("return", QStringLiteral("↩️ ") + t("Return to owner"));
  if (v.canBeDismantled()) add("dismantle", QStringLiteral("🔧 ") + t("Dismantle for parts"));
  if (v.state() == VehicleStatus::Dismantled) add("harvest", QStringLiteral("➕ ") + t("Add a part from this vehicle"));
  if (v.regNo && !v.regNo->empty()) add("number", QStringLiteral("🔢 ") + rt("Read number plate"));
  add("history", QStringLiteral("🕘 ") + t("History"));
  add("delete", t("Delete"));
  return entries;
}

// A vehicle that no longer exists leaves the menu empty. Each action is named
// vehicleMenu.<action>, for example vehicleMenu.sell.
void VehiclesScreen::fillMenu(QMenu& menu, int64_t vehicleId) {
  const Vehicle* v = store().vehicleById(vehicleId);
  if (!v) return;
  menu.setObjectName(pieceName(QStringLiteral("menu")));
  for (const VehicleMenuEntry& entry : menuEntries(store(), *v)) {
    QAction* a = menu.addAction(entry.text);
    a->setObjectName(QStringLiteral("vehicleMenu.") + entry.action);
    const QString action = entry.action;
    // Guarded pointer: if the screen is deleted before the queued call runs, the action is
    // dropped.
    QPointer<VehiclesScreen> self = this;
    // Queued: the menu closes (and the card may be rebuilt) before the action runs.
    connect(a, &QAction::triggered, this, [self, vehicleId, action] {
      QMetaObject::invokeMethod(
          qApp,
          [self, vehicleId, action] {
            if (self) self->runAction(vehicleId, action);
          },
          Qt::QueuedConnection);
    });
  }
}

// Finds the shown card whose vehicleId property matches. The menu opens under its more button, or
// at the card's top-left if that button is missing. Returns nullptr when the vehicle has no card
// in the current list, for example when it is filtered out.
QMenu* VehiclesScreen::openMenu(int64_t vehicleId) {
  for (QWidget* item : listItems()) {
    if (item->property("vehicleId").toLongLong() != vehicleId) continue;
    auto* more = item->findChild<QToolButton*>(QStringLiteral("more"));
    const QPoint at = more ? more->mapToGlobal(QPoint(0, more->height())) : item->mapToGlobal(QPoint(0, 0));
    return openCardMenu(item, at);
  }
  return nullptr;
}

// Scans all vehicles, ignoring the current filter and search. "photo" is not a menu action: it
// means the first vehicle that has a photo. Any other action means the first vehicle whose menu
// offers it. Returns 0 when no vehicle qualifies.
int64_t VehiclesScreen::firstVehicleOffering(const QString& action) const {
  const MotorStore& s = store();
  for (const Vehicle* v : vehicleList(s.vehicles().items(), VehicleFilter::All)) {
    if (action == QLatin1String("photo")) {
      if (!v->photos.empty()) return v->id;
      continue;
    }
    for (const VehicleMenuEntry& e : menuEntries(s, *v))
      if (e.action == action) return v->id;
  }
  return 0;
}

// Does nothing when the vehicle is gone or the action is no longer offered. For example, startTrip
// chosen after a trip has been opened elsewhere is ignored.
void VehiclesScreen::runAction(int64_t vehicleId, const QString& action) {
  MotorStore& s = store();
  const Vehicle* v = s.vehicleById(vehicleId);
  if (!v) return;
  // Only what the menu offers this vehicle now: it may have changed since the menu opened.
  const QList<VehicleMenuEntry> offered = menuEntries(s, *v);
  if (std::none_of(offered.begin(), offered.end(), [&](const VehicleMenuEntry& e) { return e.action == action; }))
    return;
  if (action == QLatin1String("history")) {
    showRecordLog(this, s, "vehicles", v->uid);
    return;
  }
  if (action == QLatin1String("edit")) {
    showVehicleForm(ctx_, this, vehicleId);
  } else if (action == QLatin1String("sell")) {
    showSaleForm(ctx_, this, vehicleId);
  } else if (action == QLatin1String("papers")) {
    showPapers(ctx_, this, vehicleId);
  } else if (action == QLatin1String("showroom")) {
    showShowroom(ctx_, this, vehicleId);
  } else if (action == QLatin1String("payments")) {
    showPayments(ctx_, this, vehicleId);
  } else if (action == QLatin1String("shareReceipt") || action == QLatin1String("printReceipt")) {
    // Both receipts need the sale. Sharing does nothing when no share target can be found for it.
    const Sale* sale = s.saleForVehicle(vehicleId);
    if (!sale) return;
    if (action == QLatin1String("printReceipt")) {
      printPaper(this, s, PaperKind::SaleReceipt, sale->id);
    } else if (auto target = shareTargetForSale(ctx_.app, sale->id)) {
      sharePaper(this, ctx_.app, *target);
    }
  } else if (action == QLatin1String("startTrip")) {
    showStartTrip(ctx_, this, vehicleId);
  } else if (action == QLatin1String("endTrip")) {
    showEndTrip(ctx_, this, vehicleId);
  } else if (action == QLatin1String("gstParty")) {
    if (const Sale* sale = s.saleForVehicle(vehicleId))
      openInvoicePartyForm(this, s, gst::InvoiceKind::VehicleSale, sale->id);
  } else if (action == QLatin1String("note")) {
    showCustodyNote(ctx_, this, vehicleId);
  } else if (action == QLatin1String("return")) {
    askReturnVehicle(ctx_, this, vehicleId);
  } else if (action == QLatin1String("dismantle")) {
    const QString title = QString::fromStdString(v->title());
    // Cancelling the question leaves the vehicle as it is.
    if (platformDialogs().confirm(this, t("Dismantle for parts"),
                                  t("%1 leaves stock for good and can only give parts after this. Dismantle it?")
                                      .arg(title),
                                  t("Cancel"), t("Dismantle")))
      s.dismantle(vehicleId);
  } else if (action == QLatin1String("harvest")) {
    showHarvest(ctx_, this, vehicleId);
  } else if (action == QLatin1String("number")) {
    // The plate reader is an external app looked up by its id. The message shows both when the app
    // is not found and when opening it fails.
    const std::optional<VeskApp> reader = veskAppById(QStringLiteral("plates"));
    const QString regNo = QString::fromStdString(v->regNo.value_or(std::string()));
    if (!reader || !openVeskApp(*reader, QStringLiteral("read"), {{QStringLiteral("vehicle"), regNo}}))
      showMessage(this, t("The number plate reader app is not available on this computer."));
  } else if (action == QLatin1String("delete")) {
    // A sold vehicle takes its sale and payments with it: ask first.
    const QString title = QString::fromStdString(v->title());
    // The store's deleteVehicle runs only after Delete is confirmed.
    if (platformDialogs().confirm(this, t("Delete vehicle"),
                                  t("Delete %1 with its sale, payments and enquiries?").arg(title), t("Cancel"),
                                  t("Delete")))
      s.deleteVehicle(vehicleId);
  }
}

// The card carries vehicleId for openMenu. Activating it runs edit through runAction, so the same
// offered-action check applies.
QWidget* VehiclesScreen::buildCard(const Vehicle& v, int index) {
  const MotorStore& s = store();
  const HudPalette& pal = colours();
  auto* card = new ListCard;
  card->setObjectName(pieceName(QStringLiteral("card.%1").arg(index)));
  card->setProperty("vehicleId", QVariant::fromValue<qlonglong>(v.id));
  const int64_t vehicleId = v.id;
  // The menu is filled when it opens, from the store as it is at that moment.
  setCardMenu(card, [this, vehicleId](QMenu& menu) { fillMenu(menu, vehicleId); });
  setCardAction(card, [this, vehicleId] { runAction(vehicleId, QStringLiteral("edit")); });
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(hud::kPanelPadding, hud::kPanelPadding, hud::kPanelPadding, hud::kPanelPadding);
  column->setSpacing(kCardGap);

  // Head: picture, title and registration line, status, menu.
  auto* head = new QHBoxLayout;
  head->setSpacing(kHeadGap);
  QWidget* avatar = nullptr;
  // The first photo is used, with an empty uid when the vehicle has no uids. Without photos the
  // avatar is the type icon, and its name is kept in the icon property.
  if (!v.photos.empty()) {
    const QString uid = v.photoUids.empty() ? QString() : qs(v.photoUids.front());
    avatar = new PhotoThumb(photoCache(), v.id, uid, 0, kAvatar, true, card);
  } else {
    const QString icon = typeIcon(v.vtype);
    avatar = new IconAvatar(hudIcon(icon), pal.accent, kAvatar, card);
    avatar->setProperty("icon", icon);
  }
  avatar->setObjectName(QStringLiteral("avatar"));
  head->addWidget(avatar, 0, Qt::AlignTop);

  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  auto* title = textLabel(qs(v.title()), hud::kTitleMediumSize, hud::kWeightHeavy, false, card);
  title->setObjectName(QStringLiteral("title"));
  title->setWordWrap(true);
  texts->addWidget(title);
  // Falls back to "No reg" when the registration is absent or empty. The km part is added only
  // when km is known.
  QString sub = v.regNo && !v.regNo->empty() ? qs(*v.regNo) : t("No reg");
  sub += QStringLiteral("  ·  ");
  if (v.km) sub += qs(num0(static_cast<double>(*v.km))) + QStringLiteral(" km");
  auto* subtitle = textLabel(sub, hud::kSmallSize, QFont::Normal, true, card);
  subtitle->setObjectName(QStringLiteral("subtitle"));
  subtitle->setWordWrap(true);
  texts->addWidget(subtitle);
  // The dealer's register: a trip under way, and what was reported to the authority.
  QStringList registerLines;
  // Time is zero-padded: 9:05 shows as "09:05" after the short date.
  if (const Trip* trip = s.openTrip(v.id))
    registerLines << t("Out on a trip since %1").arg(qs(dateShort(trip->timeOut)) + QLatin1Char(' ') +
                                                 QString::asprintf("%02d:%02d", trip->timeOut.hour(), trip->timeOut.minute()));
  if (v.receiptReportedOn) registerLines << t("Receipt from owner reported on") + QStringLiteral(": ") + qs(dateShort(v.receiptReportedOn));
  if (v.deliveryReportedOn) registerLines << t("Delivery to buyer reported on") + QStringLiteral(": ") + qs(dateShort(v.deliveryReportedOn));
  if (!registerLines.isEmpty()) {
    auto* line = textLabel(registerLines.join(QStringLiteral("  ·  ")), hud::kSmallSize, QFont::Normal, true, card);
    line->setObjectName(QStringLiteral("register"));
    line->setWordWrap(true);
    texts->addWidget(line);
  }
  head->addLayout(texts, 1);

  // The badge text is the raw status, capitalised and translated. Its colour comes from the
  // computed state().
  const QString status = t(capWord(v.status));
  auto* badge = new StatusBadge(status, statusColour(v.state()), card);
  badge->setObjectName(QStringLiteral("badge"));
  badge->setAccessibleName(status);
  head->addWidget(badge, 0, Qt::AlignTop);

  auto* more = new QToolButton(card);
  more->setObjectName(QStringLiteral("more"));
  more->setText(QStringLiteral("⋮"));
  more->setIcon(tinted("more_vert", pal.text, card));
  more->setToolTip(t("Vehicle actions"));
  more->setAccessibleName(t("Vehicle actions"));
  more->setAutoRaise(true);
  more->setFocusPolicy(Qt::TabFocus);
  // The card is the connection's context, so the link goes away with the card.
  connect(more, &QToolButton::clicked, card, [card, more] {
    openCardMenu(card, more->mapToGlobal(QPoint(0, more->height())));
  });
  head->addWidget(more, 0, Qt::AlignTop);
  column->addLayout(head);

  // Figures.
  struct Figure {
    const char* key;
    QString label;
    QString value;
  };
  QList<Figure> figures;
  // A consignment shows its fee rounded to a whole percent, so 7.5 shows "8% fee". Other vehicles
  // show the amount invested. Sold for and Profit appear only with a sale, and Balance and
  // Overpaid only when the account flags them.
  const SaleAccount account = saleAccount(s, v.id);
  if (v.isConsignment()) {
    const QString pct = QString::number(std::llround(v.commissionPct));
    figures.append({"consignment", t("Consignment"), pct + QStringLiteral("% ") + t("fee")});
  } else {
    figures.append({"invested", t("Invested"), qs(moneyShort(account.invested))});
  }
  figures.append({"ask", t("Ask"), qs(moneyShort(v.askPrice))});
  if (account.hasSale) {
    figures.append({"soldFor", t("Sold for"), qs(moneyShort(account.price))});
    figures.append({"profit", t("Profit"), qs(moneyShort(account.profit))});
    // From the sale on, whether or not anything has been paid yet.
    if (account.showsBalance) figures.append({"balance", t("Balance"), qs(moneyShort(account.balance))});
    if (account.showsOverpaid) figures.append({"overpaid", t("Overpaid"), qs(moneyShort(account.overpaid))});
  }
  if (v.publicOn)
    figures.append({"online", t("Online"), QStringLiteral("★ ") + (v.featured ? t("Featured") : t("Listed"))});

  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(kFigureGapH);
  grid->setVerticalSpacing(kFigureGapV);
  // The card's accessible name chains the title, registration line, status, register lines and
  // every "label value" figure, so a screen reader announces the card as one sentence.
  QStringList spoken{title->text(), sub, status};
  if (!registerLines.isEmpty()) spoken << registerLines.join(QStringLiteral(", "));
  for (int i = 0; i < figures.size(); ++i) {
    QWidget* cell = figureCell(figures[i].label, figures[i].value, std::nullopt, card);
    cell->setObjectName(QStringLiteral("figure.") + QString::fromLatin1(figures[i].key));
    grid->addWidget(cell, i / kFigureColumns, i % kFigureColumns);
    spoken << figures[i].label + QStringLiteral(" ") + figures[i].value;
  }
  // Equal stretch keeps the three columns the same width even when the last row is short.
  for (int c = 0; c < kFigureColumns; ++c) grid->setColumnStretch(c, 1);
  column->addLayout(grid);
  card->setAccessibleName(spoken.join(QStringLiteral(", ")));

  column->addWidget(buildPhotoStrip(v, card));
  return card;
}

// The header shows the photo count, plus the hint while there are fewer than kPhotosWanted (12)
// photos. The tiles sit in a sideways PhotoRow.
QWidget* VehiclesScreen::buildPhotoStrip(const Vehicle& v, QWidget* parent) {
  const HudPalette& pal = colours();
  auto* strip = new QWidget(parent);
  strip->setObjectName(QStringLiteral("photoStrip"));
  auto* column = new QVBoxLayout(strip);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(kStripGap);

  auto* head = new QHBoxLayout;
  head->setSpacing(kStripGap);
  head->addWidget(new GlowIcon(hudIcon(QStringLiteral("image")), hud::kSmallIcon, pal.muted, std::nullopt, strip));
  auto* count = textLabel(t("Photos") + QStringLiteral(" (") + QString::number(v.photos.size()) + QLatin1Char(')'),
                          hud::kSmallSize, hud::kWeightBold, false, strip);
  count->setObjectName(QStringLiteral("photos"));
  head->addWidget(count);
  if (v.photos.size() < kPhotosWanted) {
    auto* hint = textLabel(t("Add 6–7 from all sides"), hud::kSmallSize, QFont::Normal, true, strip);
    hint->setObjectName(QStringLiteral("photosHint"));
    head->addWidget(hint);
  }
  head->addStretch(1);
  column->addLayout(head);

  auto* thumbs = new QWidget;
  auto* row = new QHBoxLayout(thumbs);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(kStripGap);
  const int64_t vehicleId = v.id;
  for (size_t i = 0; i < v.photos.size(); ++i) {
    // When photoUids is shorter than photos, the uid is empty and removal falls back to the index.
    const QString uid = i < v.photoUids.size() ? qs(v.photoUids[i]) : QString();
    auto* thumb = new PhotoThumb(photoCache(), v.id, uid, static_cast<int>(i), kThumb, false, thumbs);
    thumb->setObjectName(QStringLiteral("photo.%1").arg(i));
    thumb->setProperty("photoIndex", static_cast<int>(i));
    thumb->setProperty("vehicleId", QVariant::fromValue<qlonglong>(v.id));
    thumb->setFocusPolicy(Qt::TabFocus);
    thumb->setCursor(Qt::PointingHandCursor);
    thumb->setAccessibleName(t("Photo %1").arg(i + 1));
    // The screen's eventFilter opens the viewer on a left click or on Return, Enter or Space over
    // this tile.
    thumb->installEventFilter(this);
    auto* remove = new QToolButton(thumb);
    remove->setObjectName(QStringLiteral("remove"));
    remove->setText(QStringLiteral("×"));
    remove->setToolTip(t("Remove photo"));
    remove->setAccessibleName(t("Remove photo"));
    remove->setProperty("hudVariant", QStringLiteral("photoRemove"));
    remove->setGeometry(kThumb - kRemoveSize - kRemoveInset, kRemoveInset, kRemoveSize, kRemoveSize);
    const int index = static_cast<int>(i);
    // uid and index are taken at build time. removePhoto looks the photo up again by uid.
    connect(remove, &QToolButton::clicked, this,
            [this, vehicleId, uid, index] { removePhoto(vehicleId, uid, index); });
    row->addWidget(thumb);
  }
  auto* addTile = new QToolButton(thumbs);
  addTile->setObjectName(QStringLiteral("addPhoto"));
  addTile->setFixedSize(kThumb, kThumb);
  addTile->setIcon(tinted("add", pal.primary, thumbs));
  addTile->setIconSize(QSize(kThumb / 3, kThumb / 3));
  addTile->setToolTip(t("Add photo"));
  addTile->setAccessibleName(t("Add photo"));
  addTile->setCursor(Qt::PointingHandCursor);
  connect(addTile, &QToolButton::clicked, this, [this, vehicleId] { addPhoto(vehicleId); });
  row->addWidget(addTile);
  row->addStretch(1);

  auto* scroller = new PhotoRow(strip);
  scroller->setObjectName(QStringLiteral("photoRow"));
  scroller->setFrameShape(QFrame::NoFrame);
  scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  scroller->setFocusPolicy(Qt::NoFocus);
  scroller->setWidgetResizable(true);
  scroller->setWidget(thumbs);
  scroller->viewport()->setAutoFillBackground(false);
  thumbs->setAutoFillBackground(false);
  // Room for the thumbnails and the sideways scroll bar under them.
  scroller->setFixedHeight(kThumb + scroller->horizontalScrollBar()->sizeHint().height());
  column->addWidget(scroller);
  return strip;
}

// Without an openImage dialog nothing happens. The busy cursor set here is restored in the queued
// callback on every path, even when the screen is gone by then.
void VehiclesScreen::addPhoto(int64_t vehicleId) {
  const auto& open = platformDialogs().openImage;
  if (!open) return;
  const QString path = open(this, t("Choose from gallery"));
  if (path.isEmpty()) return;  // cancelled: nothing to say
  QApplication::setOverrideCursor(Qt::BusyCursor);
  QPointer<VehiclesScreen> self = this;
  // A photo of many megabytes takes a while to read and check: off the UI thread.
  QThreadPool::globalInstance()->start([self, path, vehicleId] {
    // The result is held in a shared_ptr because the lambda is copied into invokeMethod. The
    // Base64 text is then moved into the store on the UI thread.
    auto photo = std::make_shared<std::optional<std::string>>(readPhotoFile(path));
    QMetaObject::invokeMethod(
        qApp,
        [self, photo, vehicleId] {
          QApplication::restoreOverrideCursor();
          if (!self) return;
          if (!*photo || !self->store().addVehiclePhoto(vehicleId, std::move(**photo)))
            showMessage(self, t("Could not add photo on this device."));
        },
        Qt::QueuedConnection);
  });
}

// The question comes first, and the vehicle is looked up only afterwards. A uid that is no longer
// found, for example a photo already removed, does nothing. An empty uid uses the index as given.
void VehiclesScreen::removePhoto(int64_t vehicleId, const QString& photoUid, int index) {
  if (!platformDialogs().confirm(this, t("Remove photo"), t("Remove this photo from the vehicle?"), t("Cancel"),
                                 t("Remove")))
    return;
  const Vehicle* v = store().vehicleById(vehicleId);
  if (!v) return;
  // The list may have changed while the question was open: find the photo by its uid.
  int at = index;
  if (!photoUid.isEmpty()) {
    const auto it = std::find(v->photoUids.begin(), v->photoUids.end(), photoUid.toStdString());
    if (it == v->photoUids.end()) return;
    at = static_cast<int>(it - v->photoUids.begin());
  }
  store().removeVehiclePhoto(vehicleId, at);
}

// Does nothing for a missing vehicle or one without photos. Otherwise the viewer opens at the
// given index.
void VehiclesScreen::openPhotoViewer(int64_t vehicleId, int index) {
  const Vehicle* v = store().vehicleById(vehicleId);
  if (!v || v->photos.empty()) return;
  showPhotoViewer(this, v->photos, index, t("Vehicle") + QStringLiteral(": ") + qs(v->title()));
}

// Esc in a non-empty search clears it and is consumed. With an empty search, Esc passes on to
// ListScreen. On a photo tile, a key press opens the viewer only for Return, Enter or Space. All
// other events go to ListScreen.
bool VehiclesScreen::eventFilter(QObject* watched, QEvent* event) {
  if (watched == search_ && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Escape && !search_->text().isEmpty()) {
      search_->clear();
      return true;
    }
  }
  auto* thumb = qobject_cast<QWidget*>(watched);
  if (thumb && thumb->property("photoIndex").isValid()) {
    bool open = event->type() == QEvent::MouseButtonRelease &&
                static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
    if (event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      open = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space;
    }
    if (open) {
      openPhotoViewer(thumb->property("vehicleId").toLongLong(), thumb->property("photoIndex").toInt());
      return true;
    }
  }
  return ListScreen::eventFilter(watched, event);
}

// The base class handles the resize first, then the floating button follows the new corner.
void VehiclesScreen::resizeEvent(QResizeEvent* event) {
  ListScreen::resizeEvent(event);
  placeAddButton();
}

// Does nothing while add_ is null. Otherwise it places the button kFabMargin in from the
// bottom-right corner: on an 800×600 screen a 150×40 button lands at (630, 540). raise keeps it
// above the list, which is rebuilt underneath it.
void VehiclesScreen::placeAddButton() {
  if (!add_) return;
  add_->adjustSize();
  const QSize size = add_->sizeHint();
  add_->setGeometry(width() - size.width() - kFabMargin, height() - size.height() - kFabMargin, size.width(),
                    size.height());
  add_->raise();
}

// The caller takes ownership: the screen is created without a parent.
QWidget* createVehiclesScreen(ScreenContext& ctx) { return new VehiclesScreen(ctx); }

}  // namespace motors
