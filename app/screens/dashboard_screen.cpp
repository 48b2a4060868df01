/*
 * Builds the dashboard page. It holds a shop header that opens the shop settings, a hero panel
 * with the month's net profit and three pills, a grid of stat cards plus a money-owed card, a
 * profit breakdown and a needs-attention list. The constructor builds every widget once and keeps
 * pointers to the labels that change. refresh() then recomputes the KPIs from the store and writes
 * new text and colours into those labels. It runs on each store change, on each theme change and
 * each time the screen is shown. The stat cards follow the kStatSpecs table, whose length is
 * checked at compile time against stats_.
 */
#include "app/screens/dashboard_screen.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <array>
#include <functional>
#include <optional>

#include "app/i18n/i18n.h"
#include "app/screens/money_owed_screen.h"
#include "app/screens/shop_settings.h"
#include "app/screens/trip_forms.h"
#include "app/shell/motors_app.h"
#include "app/shell/screen_context.h"
#include "app/shell/store_model.h"
#include "app/theme/glow_label.h"
#include "app/theme/hud_metrics.h"
#include "app/theme/hud_panel.h"
#include "app/theme/hud_theme.h"
#include "app/theme/icons.h"
#include "app/widgets/decor.h"
#include "app/widgets/logo_avatar.h"
#include "app/widgets/responsive_grid.h"
#include "app/widgets/section_card.h"
#include "app/widgets/stat_card.h"
#include "core/figures/kpis.h"
#include "core/figures/owed.h"
#include "core/trips/authorisation.h"
#include "core/format/format.h"
#include "core/store/motor_store.h"

namespace motors {

namespace {

constexpr int kPageSpacing = 12;
constexpr int kAvatarRadius = 24;
constexpr int kAvatarIcon = 24;
constexpr int kHeaderGap = 12;
constexpr qreal kHeroValueSize = 34;
constexpr int kHeroGap = 8;
constexpr int kPillGap = 8;
constexpr int kPillPadH = 10;
constexpr int kPillPadV = 8;
constexpr qreal kPillRadius = 12;
constexpr int kRowGap = 8;
constexpr int kLineGap = 10;
constexpr int kLineIcon = 18;

// Read on every call, so each refresh uses the palette of the theme current at that moment.
const HudPalette& colours() { return currentHudTheme().colors; }

// Converts core std::string text, read as UTF-8, into QString.
QString q(const std::string& utf8) { return QString::fromStdString(utf8); }
QString count(int n) { return QString::number(n); }

// A colour of its own on a label; none gives the theme's text colour back.
void setLabelColour(QLabel* label, std::optional<QColor> colour) {
  // name() gives #rrggbb, so any alpha in the colour is dropped. An empty style sheet clears a
  // colour set earlier.
  label->setStyleSheet(colour ? QStringLiteral("color: %1;").arg(colour->name()) : QString());
}

// Zero counts as a gain: 0 shows in the success colour, while -1 shows in danger.
QColor gainColour(double amount) { return amount >= 0 ? colours().success : colours().danger; }

// What one stat card shows for the month's figures. A card whose colour
// follows its figure gives an accent (and maybe its value's own colour).
struct StatFigure {
  QString value;
  // When empty, refreshFigures leaves the card's sub line as it was.
  std::optional<QString> sub;
  std::optional<QColor> valueColour;
  // When set, refreshFigures re-tints both the card and its icon tile. When empty, the accent
  // given at construction stays.
  std::optional<QColor> accent;
};

// The stat cards in the order shown: each card's label, icon, first accent
// and figure live in one row, so no two lists have to be kept in step.
struct StatSpec {
  const char* label;
  const char* icon;
  // Plain function pointers keep the table constexpr; the captureless lambdas in each row convert
  // to them.
  QColor (*accent)(const HudPalette&);
  // The palette is passed in for rows whose accent depends on the figure, such as parts stock.
  StatFigure (*figure)(const MotorKpis&, const HudPalette&);
};

// Eight rows, in display order. Labels stay untranslated in the table and go through t() when the
// cards are built.
constexpr std::array<StatSpec, 8> kStatSpecs{{
    {tr_noop("Vehicles in stock"), "car", [](const HudPalette& p) { return p.accent; },
     [](const MotorKpis& k, const HudPalette&) {
       return StatFigure{count(k.inStock), count(k.onConsignment) + QLatin1Char(' ') + t("on consignment"), {}, {}};
     }},
    {tr_noop("Stock value (owned)"), "inventory", [](const HudPalette& p) { return p.gold; },
     [](const MotorKpis& k, const HudPalette&) { return StatFigure{q(moneyShort(k.stockValue)), {}, {}, {}}; }},
    {tr_noop("Sold this month"), "price_tag", [](const HudPalette& p) { return p.success; },
     [](const MotorKpis& k, const HudPalette&) {
       return StatFigure{count(k.soldThisMonth), q(moneyShort(k.salesRevenue)), {}, {}};
     }},
    {tr_noop("Vehicle profit (mo)"), "trend_up", [](const HudPalette& p) { return p.success; },
     [](const MotorKpis& k, const HudPalette&) {
       // The value and the accent share one colour, so a loss turns both the figure and the card
       // tint to danger.
       const QColor c = gainColour(k.vehicleProfit);
       return StatFigure{q(moneyShort(k.vehicleProfit)), {}, c, c};
     }},
    {tr_noop("Open service jobs"), "spanner", [](const HudPalette& p) { return p.warning; },
     [](const MotorKpis& k, const HudPalette&) {
       return StatFigure{count(k.openJobs), count(k.readyJobs) + QLatin1Char(' ') + t("ready"), {}, {}};
     }},
    {tr_noop("Service profit (mo)"), "tools", [](const HudPalette& p) { return p.success; },
     [](const MotorKpis& k, const HudPalette&) { return StatFigure{q(moneyShort(k.serviceProfit)), {}, {}, {}}; }},
    {tr_noop("Parts stock value"), "gear", [](const HudPalette& p) { return p.accent; },
     [](const MotorKpis& k, const HudPalette& p) {
       // Zero low parts shows "all stocked" with the normal accent. For example, 3 low parts shows
       // "3 low" and tints the card danger.
       return StatFigure{q(moneyShort(k.partsValue)),
                         k.lowStock == 0 ? t("all stocked") : count(k.lowStock) + QLatin1Char(' ') + t("low"), {},
                         k.lowStock == 0 ? p.accent : p.danger};
     }},
    {tr_noop("Appointments"), "calendar", [](const HudPalette& p) { return p.gold; },
     [](const MotorKpis& k, const HudPalette&) { return StatFigure{count(k.pendingAppointments), t("pending"), {}, {}}; }},
}};

// Small muted text, used for pill captions and for the header's tagline and contact lines.
QLabel* smallLabel(QWidget* parent, const char* objectName) {
  auto* label = new QLabel(parent);
  label->setObjectName(QString::fromLatin1(objectName));
  label->setFont(hudFont(hud::kSmallSize));
  label->setProperty("hudRole", QStringLiteral("muted"));
  return label;
}

// The whole header is one tap target.
class BrandHeader : public HudPanel {
 public:
  BrandHeader(std::function<void()> onTap, QWidget* parent)
      : HudPanel(0.35, std::nullopt, parent), onTap_(std::move(onTap)) {
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  // Taking the press makes the release come here too.
  void mousePressEvent(QMouseEvent* event) override { event->accept(); }
  void mouseReleaseEvent(QMouseEvent* event) override {
    // Fires only for a left-button release that is still inside the header, so dragging off before
    // letting go cancels the tap. A null callback does nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_) onTap_();
  }

 private:
  std::function<void()> onTap_;
};

// A small label over a short amount, on a faint rounded tile.
class Pill : public QWidget {
 public:
  // The caption is fixed at construction. The value label is exposed through value() so the
  // dashboard can fill it on each refresh.
  Pill(const QString& label, const char* valueName, QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kPillPadH, kPillPadV, kPillPadH, kPillPadV);
    column->setSpacing(2);
    auto* caption = smallLabel(this, "dashboard.pillLabel");
    caption->setText(label);
    column->addWidget(caption);
    value_ = new QLabel(this);
    value_->setObjectName(QString::fromLatin1(valueName));
    value_->setFont(hudFont(hud::kBodySize, hud::kWeightHeavy));
    column->addWidget(value_);
  }
  QLabel* value() const { return value_; }

 protected:
  // The tile is painted with a 1px outline at 30% and a fill at 10% of the theme's primary colour.
  // The colour is read on each paint, so a theme change shows at the next repaint.
  void paintEvent(QPaintEvent*) override {
    const QColor primary = colours().primary;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(withOpacity(primary, 0.30), 1));
    p.setBrush(withOpacity(primary, 0.10));
    // Inset by half a pixel so the 1px antialiased outline sits on whole pixels instead of being
    // clipped at the widget edge.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kPillRadius, kPillRadius);
  }

 private:
  QLabel* value_;
};

void setCardAccent(StatCard* card, const QColor& accent) {
  card->setTint(accent);
  // findChild takes the first IconTile under the card; if there is none, only the card tint
  // changes.
  if (auto* tile = card->findChild<IconTile*>()) tile->setAccent(accent);
}

// Vehicles left with the shop by their owners and still for sale; reserved ones
// are as good as sold and need no action.
int consignmentToAction(const MotorStore& store) {
  // For example, one available consignment vehicle and one available owned vehicle give 1.
  int n = 0;
  for (const Vehicle& v : store.vehicles().items())
    if (v.state() == VehicleStatus::Available && v.isConsignment()) ++n;
  return n;
}

}  // namespace

DashboardScreen::DashboardScreen(ScreenContext& ctx, QWidget* parent) : QWidget(parent), app_(ctx.app), ctx_(ctx) {
  setObjectName(QStringLiteral("dashboard"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("dashboard.scroll"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  outer->addWidget(scroll);

  auto* page = new QWidget;
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(hud::kPanelPadding, hud::kPanelPadding, hud::kPanelPadding, hud::kPanelPadding);
  column->setSpacing(kPageSpacing);
  // Widgets are added in display order: header, hero, stat grid, profit card, then attention card.
  column->addWidget(buildBrandHeader());
  column->addWidget(buildHeroCard());

  const HudPalette& pal = colours();
  // Breaks the build if stats_ and kStatSpecs ever differ in length, because the loops here and in
  // refreshFigures index both with the same i.
  static_assert(std::tuple_size_v<decltype(stats_)> == kStatSpecs.size(), "one card per stat row");
  auto* grid = new ResponsiveGrid;
  grid->setObjectName(QStringLiteral("dashboard.stats"));
  for (size_t i = 0; i < stats_.size(); ++i) {
    const StatSpec& spec = kStatSpecs[i];
    // Cards start with an empty value and sub line. The refresh at the end of the constructor
    // fills them in.
    stats_[i] = new StatCard(t(spec.label), QString(), QString(), hudIcon(QString::fromLatin1(spec.icon)),
                             spec.accent(pal));
    stats_[i]->setObjectName(QStringLiteral("dashboard.stat.%1").arg(i));
    stats_[i]->setProperty("icon", QString::fromLatin1(spec.icon));
    grid->addCard(stats_[i]);
  }
  owed_ = new StatCard(t("Money owed"), QString(), QString(), hudIcon(QStringLiteral("wallet")), pal.warning);
  owed_->setObjectName(QStringLiteral("dashboard.moneyOwed"));
  owed_->setProperty("icon", QStringLiteral("wallet"));
  owed_->setCursor(Qt::PointingHandCursor);
  // Strong focus lets the keyboard reach the money-owed card, so the Enter and Space handling in
  // eventFilter can fire.
  owed_->setFocusPolicy(Qt::StrongFocus);
  // Among the stat cards, only the money-owed card reacts to input, and it does so through this
  // screen's eventFilter.
  owed_->installEventFilter(this);
  grid->addCard(owed_);
  column->addWidget(grid);
  column->addWidget(buildProfitCard());
  column->addWidget(buildAttentionCard());
  column->addStretch(1);
  scroll->setWidget(page);

  // The figures follow store changes, and the colours follow theme changes, because both are read
  // at refresh time.
  connect(&app_.model(), &StoreModel::changed, this, &DashboardScreen::refresh);
  connect(&hudThemeNotifier(), &HudThemeNotifier::changed, this, &DashboardScreen::refresh);
  refresh();
}

QWidget* DashboardScreen::buildBrandHeader() {
  // A tap anywhere on the header opens the shop settings for this store.
  auto* header = new BrandHeader([this] { showShopSettings(this, app_.store()); }, nullptr);
  header->setObjectName(QStringLiteral("dashboard.brandHeader"));
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(hud::kPanelPadding, hud::kPanelPadding, hud::kPanelPadding, hud::kPanelPadding);
  row->setSpacing(kHeaderGap);
  logo_ = new LogoAvatar(kAvatarRadius, kAvatarIcon, header);
  logo_->setObjectName(QStringLiteral("dashboard.brandLogo"));
  row->addWidget(logo_);

  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  name_ = new ElidedLabel(QString(), header);
  name_->setObjectName(QStringLiteral("dashboard.brandName"));
  name_->setFont(hudFont(hud::kTitleMediumSize, hud::kWeightHeavy));
  texts->addWidget(name_);
  tagline_ = smallLabel(header, "dashboard.brandTagline");
  tagline_->setWordWrap(true);
  texts->addWidget(tagline_);
  contact_ = smallLabel(header, "dashboard.brandContact");
  contact_->setWordWrap(true);
  texts->addWidget(contact_);
  row->addLayout(texts, 1);

  // The edit icon gets no handler of its own here; the header's tap does the work.
  auto* edit = new GlowIcon(hudIcon(QStringLiteral("edit")), hud::kSectionIcon, colours().muted, std::nullopt, header);
  edit->setObjectName(QStringLiteral("dashboard.brandEdit"));
  row->addWidget(edit);
  return header;
}

QWidget* DashboardScreen::buildHeroCard() {
  auto* hero = new HudPanel(0.6);
  hero->setObjectName(QStringLiteral("dashboard.hero"));
  auto* column = new QVBoxLayout(hero);
  column->setContentsMargins(hud::kPanelPadding, hud::kPanelPadding, hud::kPanelPadding, hud::kPanelPadding);
  column->setSpacing(kHeroGap);
  auto* caption = new QLabel(t("Net profit this month"), hero);
  caption->setObjectName(QStringLiteral("dashboard.heroLabel"));
  applyTextRole(caption, TextRole::LabelMedium);
  column->addWidget(caption);
  net_ = new GlowLabel(QString(), kHeroValueSize, hero);
  net_->setObjectName(QStringLiteral("dashboard.hero.net"));
  column->addWidget(net_);

  auto* pills = new QHBoxLayout;
  pills->setSpacing(kPillGap);
  auto* vehicles = new Pill(t("Vehicles"), "dashboard.pill.vehicles", hero);
  auto* service = new Pill(t("Service"), "dashboard.pill.service", hero);
  auto* expenses = new Pill(t("Expenses"), "dashboard.pill.expenses", hero);
  for (Pill* pill : {vehicles, service, expenses}) pills->addWidget(pill, 1);
  // Only the pills' value labels are kept, for refreshFigures to write into.
  pillVehicles_ = vehicles->value();
  pillService_ = service->value();
  pillExpenses_ = expenses->value();
  column->addLayout(pills);
  return hero;
}

QWidget* DashboardScreen::buildProfitCard() {
  auto* body = new QWidget;
  auto* rows = new QGridLayout(body);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setHorizontalSpacing(kHeaderGap);
  rows->setVerticalSpacing(kRowGap);
  rows->setColumnStretch(0, 1);
  int r = 0;
  // Adds one name and value pair at grid row r, then advances r. Values are right-aligned in
  // column 1, and column 0 stretches, so the names take the spare width.
  auto addRow = [&](const char* label, const char* valueName, bool bold) {
    auto* name = new QLabel(t(label), body);
    name->setWordWrap(true);
    name->setFont(hudFont(hud::kBodySize, bold ? hud::kWeightHeavy : QFont::Normal));
    auto* value = new QLabel(body);
    value->setObjectName(QString::fromLatin1(valueName));
    value->setFont(hudFont(hud::kBodySize, hud::kWeightHeavy));
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    rows->addWidget(name, r, 0);
    rows->addWidget(value, r, 1);
    ++r;
    return std::pair{name, value};
  };
  salesRevenue_ = addRow(tr_noop("Vehicle sales revenue"), "dashboard.profit.salesRevenue", false).second;
  vehicleProfit_ = addRow(tr_noop("Vehicle gross profit"), "dashboard.profit.vehicleProfit", false).second;
  serviceRevenue_ = addRow(tr_noop("Service revenue"), "dashboard.profit.serviceRevenue", false).second;
  serviceProfit_ = addRow(tr_noop("Service gross profit"), "dashboard.profit.serviceProfit", false).second;
  expenses_ = addRow(tr_noop("Business expenses"), "dashboard.profit.expenses", false).second;
  auto* divider = new QFrame(body);
  divider->setProperty("hudRole", QStringLiteral("hdivider"));
  // The divider takes a row of its own across both columns, so the net row lands one row below it.
  rows->addWidget(divider, r++, 0, 1, 2);
  // The net row is the only bold one, and its name label is kept as well as its value.
  auto [netName, netValue] = addRow(tr_noop("Net profit"), "dashboard.profit.net", true);
  netName->setObjectName(QStringLiteral("dashboard.profit.netLabel"));
  netLabel_ = netName;
  netValue_ = netValue;

  auto* card = new SectionCard(t("This month at a glance"), hudIcon(QStringLiteral("wallet")), body);
  card->setObjectName(QStringLiteral("dashboard.profit"));
  return card;
}

QWidget* DashboardScreen::buildAttentionCard() {
  attention_ = new QWidget;
  attentionLines_ = new QVBoxLayout(attention_);
  attentionLines_->setContentsMargins(0, 0, 0, 0);
  attentionLines_->setSpacing(kRowGap);
  auto* card = new SectionCard(t("Needs attention"), hudIcon(QStringLiteral("info")), attention_);
  card->setObjectName(QStringLiteral("dashboard.attention"));
  return card;
}

// A mouse release, or Return, Enter or Space, on the money-owed card opens the money-owed page.
// With no pushPage callback set, the event is not consumed and falls through to the base filter.
bool DashboardScreen::eventFilter(QObject* watched, QEvent* event) {
  if (watched == owed_) {
    bool open = event->type() == QEvent::MouseButtonRelease;
    if (event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      open = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space;
    }
    if (open && ctx_.pushPage) {
      ctx_.pushPage(t("Money owed"), createMoneyOwedScreen(ctx_));
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// Refreshes on every show, so month figures and date-based reminders catch up even when the store
// has not changed.
void DashboardScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  refresh();
}

void DashboardScreen::refresh() {
  const MotorStore& store = app_.store();
  // The KPIs are computed once per refresh, from the store and the current time, and are shared by
  // the figures and the attention list.
  const MotorKpis k = computeKpis(store, LocalDateTime::now());
  refreshBrand();
  refreshFigures(k);

  const HudPalette& pal = colours();
  QList<AttentionLine> lines;
  // One text for one, another for more: "1 job ready", "3 jobs ready".
  auto add = [&](int n, const char* one, const char* many, const char* icon, const QColor& colour) {
    // Zero or negative counts add no line.
    if (n <= 0) return;
    // The plural text has a {n} placeholder that is replaced after translation. For example, n = 3
    // gives "3 jobs ready for delivery".
    const QString text = n == 1 ? t(one) : t(many).replace(QStringLiteral("{n}"), count(n));
    lines.append({QString::fromLatin1(icon), colour, text});
  };
  add(k.readyJobs, tr_noop("1 job ready for delivery"), tr_noop("{n} jobs ready for delivery"), "check_circle",
      pal.success);
  add(k.lowStock, tr_noop("1 part below reorder level"), tr_noop("{n} parts below reorder level"), "warning",
      pal.danger);
  add(k.pendingAppointments, tr_noop("1 appointment to action"), tr_noop("{n} appointments to action"), "calendar",
      pal.gold);
  add(consignmentToAction(store), tr_noop("1 consignment vehicle to sell or return"),
      tr_noop("{n} consignment vehicles to sell or return"), "undo", pal.warning);
  // Adds a line only when authReminder returns a reminder. Days60 picks gold, Days30 picks
  // warning, and any other stage picks danger.
  if (auto r = authReminder(store.authValidTill(), LocalDateTime::now())) {
    const QColor colour = r->stage == AuthReminder::Stage::Days60 ? pal.gold
                          : r->stage == AuthReminder::Stage::Days30 ? pal.warning
                                                                    : pal.danger;
    lines.append({QStringLiteral("warning"), colour, authReminderText(*r)});
  }
  // With no line at all, a single all-clear line is added so the card is never empty.
  if (lines.isEmpty())
    lines.append({QStringLiteral("thumb_up"), pal.success, t("All clear — nothing needs attention.")});
  refreshAttention(lines);
}

void DashboardScreen::refreshBrand() {
  const MotorStore& store = app_.store();
  logo_->setLogo(q(store.shopLogo()));
  const QString name = q(store.shopName());
  // An empty shop name shows a prompt in its place.
  name_->setFullText(name.isEmpty() ? t("Your shop name") : name);

  const QString tagline = q(store.shopTagline());
  tagline_->setText(tagline);
  // An empty tagline hides its label so that it takes no space.
  tagline_->setVisible(!tagline.isEmpty());

  QStringList contact;
  // Phone, then address, skipping any that are empty, joined by a middle dot. When both are empty,
  // the contact line is hidden.
  for (const std::string* part : {&store.shopPhone(), &store.shopAddress()})
    if (!part->empty()) contact.append(q(*part));
  contact_->setText(contact.join(QStringLiteral("  ·  ")));
  contact_->setVisible(!contact.isEmpty());
}

void DashboardScreen::refreshFigures(const MotorKpis& k) {
  const HudPalette& pal = colours();
  {
    // The owed total comes from owedTotal over the store, not from the KPIs.
    const OwedTotal owed = owedTotal(app_.store());
    owed_->setValue(q(moneyShort(owed.total)));
    // Exactly one bill reads "1 bill"; any other count, including 0, goes through the "{n} bills"
    // form.
    owed_->setSub(owed.bills == 1 ? t("1 bill")
                                  : t("{n} bills").replace(QStringLiteral("{n}"), count(static_cast<int>(owed.bills))));
    // The accessible name uses the full money format, while the card shows the short form.
    owed_->setAccessibleName(t("Money owed") + QStringLiteral(": ") + q(money(owed.total)));
  }
  net_->setText(q(money(k.netProfit)));
  pillVehicles_->setText(q(moneyShort(k.vehicleProfit)));
  pillService_->setText(q(moneyShort(k.serviceProfit)));
  pillExpenses_->setText(q(moneyShort(k.monthExpenses)));

  // Each card takes its figure from its own table row. The value colour is passed on every
  // refresh, while the sub line and accent are set only when the figure has them.
  for (size_t i = 0; i < stats_.size(); ++i) {
    const StatFigure f = kStatSpecs[i].figure(k, pal);
    stats_[i]->setValue(f.value, f.valueColour);
    if (f.sub) stats_[i]->setSub(*f.sub);
    if (f.accent) setCardAccent(stats_[i], *f.accent);
  }

  salesRevenue_->setText(q(money(k.salesRevenue)));
  vehicleProfit_->setText(q(money(k.vehicleProfit)));
  setLabelColour(vehicleProfit_, pal.success);
  serviceRevenue_->setText(q(money(k.serviceRevenue)));
  serviceProfit_->setText(q(money(k.serviceProfit)));
  setLabelColour(serviceProfit_, pal.success);
  // The expense total is negated, so a positive expense shows as a negative amount, in the danger
  // colour.
  expenses_->setText(q(money(-k.monthExpenses)));
  setLabelColour(expenses_, pal.danger);
  netValue_->setText(q(money(k.netProfit)));
  // Only the net value's colour follows its sign; the rows above use fixed colours.
  setLabelColour(netValue_, gainColour(k.netProfit));
}

void DashboardScreen::refreshAttention(const QList<AttentionLine>& lines) {
  // Skips the rebuild when the same lines are already shown. attentionBuilt_ forces the first
  // build even when the lines equal the default-constructed shownAttention_.
  if (attentionBuilt_ && lines == shownAttention_) return;
  while (QLayoutItem* item = attentionLines_->takeAt(0)) {
    // Old rows are deleted at once. For a widget item, layout() is null, and deleting null does
    // nothing.
    delete item->widget();
    delete item->layout();
    delete item;
  }
  for (int i = 0; i < lines.size(); ++i) {
    const AttentionLine& line = lines[i];
    // Each row is parented to attention_, and its text is named by position:
    // dashboard.attention.line0, line1, and so on.
    auto* row = new QWidget(attention_);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(kLineGap);
    h->addWidget(new GlowIcon(hudIcon(line.icon), kLineIcon, line.colour, std::nullopt, row), 0, Qt::AlignTop);
    auto* text = new QLabel(line.text, row);
    text->setObjectName(QStringLiteral("dashboard.attention.line%1").arg(i));
    text->setProperty("icon", line.icon);
    text->setWordWrap(true);
    h->addWidget(text, 1);
    attentionLines_->addWidget(row);
  }
  // Kept for the comparison on the next refresh.
  shownAttention_ = lines;
  attentionBuilt_ = true;
}

QWidget* createDashboardScreen(ScreenContext& ctx) { return new DashboardScreen(ctx); }

}  // namespace motors
