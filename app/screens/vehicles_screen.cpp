#include "app/screens/vehicles_screen.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "app/i18n/i18n.h"
#include "app/theme/hud_metrics.h"
#include "app/theme/hud_theme.h"
#include "app/theme/icons.h"
#include "app/widgets/decor.h"
#include "app/widgets/empty_state.h"
#include "core/figures/kpis.h"
#include "core/format/format.h"
#include "core/store/motor_store.h"

namespace motors {

namespace {

constexpr int kAvatar = 48;
constexpr int kThumb = 84;
constexpr int kCardGap = 12;
constexpr int kHeadGap = 12;
constexpr int kFigureColumns = 3;
constexpr int kFigureGapH = 18;
constexpr int kFigureGapV = 10;
constexpr int kStripGap = 8;
// Below this many photos the strip suggests taking more.
constexpr size_t kPhotosWanted = 12;

const HudPalette& colours() { return currentHudTheme().colors; }

QString typeIcon(const std::string& vtype) {
  if (vtype == "bike" || vtype == "scooter" || vtype == "cycle") return QStringLiteral("bike");
  if (vtype == "truck" || vtype == "tractor") return QStringLiteral("truck");
  if (vtype == "auto") return QStringLiteral("auto_rickshaw");
  return QStringLiteral("car");
}

QColor statusColour(const std::string& status) {
  const HudPalette& pal = colours();
  if (status == "sold") return pal.success;
  if (status == "reserved") return pal.warning;
  if (status == "returned") return pal.danger;
  return pal.accent;
}

// The thumbnails scroll sideways; an upright wheel scrolls the list instead.
class PhotoRow : public QScrollArea {
 public:
  using QScrollArea::QScrollArea;

 protected:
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
    : ListScreen(ctx, QStringLiteral("vehicles"), parent) {
  QList<std::pair<QString, QString>> chips;
  QString selected;
  for (const VehicleFilterChoice& choice : kVehicleFilters) {
    chips.append({QString::fromLatin1(choice.value), t(choice.chipText)});
    if (choice.filter == filter_) selected = QString::fromLatin1(choice.value);
  }
  auto* row = new FilterChips(chips, selected, objectName(), this);
  row->setObjectName(pieceName(QStringLiteral("filter")));
  connect(row, &FilterChips::chosen, this, [this](const QString& key) {
    for (const VehicleFilterChoice& choice : kVehicleFilters)
      if (key == QLatin1String(choice.value)) filter_ = choice.filter;
    rebuild();
    scrollArea()->ensureVisible(0, 0);
  });
  header()->addWidget(row);
  connect(&appLang(), &AppLang::changed, row, [row] {
    for (const VehicleFilterChoice& choice : kVehicleFilters)
      row->setChipText(QString::fromLatin1(choice.value), t(choice.chipText));
  });
}

void VehiclesScreen::fill(QVBoxLayout* column) {
  const auto list = vehicleList(store().vehicles().items(), filter_);
  if (list.empty()) {
    auto* empty = new EmptyState(hudIcon(QStringLiteral("car")), t("No vehicles here yet."));
    empty->setObjectName(pieceName(QStringLiteral("empty")));
    column->addWidget(empty);
    return;
  }
  addRecordItems<Vehicle>(column, list, kCardGap, &MotorStore::vehicles, [this](const Vehicle& v, int i) -> QWidget* {
    QWidget* card = buildCard(v, i);
    addToList(card);
    return card;
  });
}

QWidget* VehiclesScreen::buildCard(const Vehicle& v, int index) {
  const MotorStore& s = store();
  const HudPalette& pal = colours();
  auto* card = new ListCard;
  card->setObjectName(pieceName(QStringLiteral("card.%1").arg(index)));
  card->setProperty("vehicleId", QVariant::fromValue<qlonglong>(v.id));
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(hud::kPanelPadding, hud::kPanelPadding, hud::kPanelPadding, hud::kPanelPadding);
  column->setSpacing(kCardGap);

  // Head: picture, title and registration line, status.
  auto* head = new QHBoxLayout;
  head->setSpacing(kHeadGap);
  QWidget* avatar = nullptr;
  if (!v.photos.empty()) {
    const QString uid = v.photoUids.empty() ? QString() : qs(v.photoUids.front());
    avatar = new PhotoThumb(s, v.id, uid, 0, kAvatar, true, card);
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
  QString sub = v.regNo && !v.regNo->empty() ? qs(*v.regNo) : t("No reg");
  sub += QStringLiteral("  ·  ");
  if (v.km) sub += qs(num0(static_cast<double>(*v.km))) + QStringLiteral(" km");
  auto* subtitle = textLabel(sub, hud::kSmallSize, QFont::Normal, true, card);
  subtitle->setObjectName(QStringLiteral("subtitle"));
  subtitle->setWordWrap(true);
  texts->addWidget(subtitle);
  head->addLayout(texts, 1);

  auto* badge = new StatusBadge(t(capWord(v.status)), statusColour(v.status), card);
  badge->setObjectName(QStringLiteral("badge"));
  head->addWidget(badge, 0, Qt::AlignTop);
  column->addLayout(head);

  // Figures.
  struct Figure {
    const char* key;
    QString label;
    QString value;
  };
  QList<Figure> figures;
  if (v.isConsignment()) {
    const QString pct = QString::number(std::llround(v.commissionPct));
    figures.append({"consignment", t("Consignment"), pct + QStringLiteral("% ") + t("fee")});
  } else {
    figures.append({"invested", t("Invested"), qs(moneyShort(v.acqCost + v.refurbCost))});
  }
  figures.append({"ask", t("Ask"), qs(moneyShort(v.askPrice))});
  if (const Sale* sale = s.saleForVehicle(v.id)) {
    figures.append({"soldFor", t("Sold for"), qs(moneyShort(sale->salePrice))});
    figures.append({"profit", t("Profit"), qs(moneyShort(vehicleSaleProfit(v, *sale)))});
    // A balance only once the buyer has started paying.
    const double paid = s.paidFor(v.id);
    const bool anyPayment =
        std::any_of(s.payments().begin(), s.payments().end(), [&](const Payment& p) { return p.vehicleId == v.id; });
    if (anyPayment && paid < sale->salePrice)
      figures.append({"balance", t("Balance"), qs(moneyShort(sale->salePrice - paid))});
  }
  if (v.publicOn)
    figures.append({"online", t("Online"), QStringLiteral("★ ") + (v.featured ? t("Featured") : t("Listed"))});

  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(kFigureGapH);
  grid->setVerticalSpacing(kFigureGapV);
  for (int i = 0; i < figures.size(); ++i) {
    QWidget* cell = figureCell(figures[i].label, figures[i].value, std::nullopt, card);
    cell->setObjectName(QStringLiteral("figure.") + QString::fromLatin1(figures[i].key));
    grid->addWidget(cell, i / kFigureColumns, i % kFigureColumns);
  }
  for (int c = 0; c < kFigureColumns; ++c) grid->setColumnStretch(c, 1);
  column->addLayout(grid);

  column->addWidget(buildPhotoStrip(v, card));
  return card;
}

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

  if (v.photos.empty()) return strip;
  auto* thumbs = new QWidget;
  auto* row = new QHBoxLayout(thumbs);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(kStripGap);
  for (size_t i = 0; i < v.photos.size(); ++i) {
    const QString uid = i < v.photoUids.size() ? qs(v.photoUids[i]) : QString();
    auto* thumb = new PhotoThumb(store(), v.id, uid, static_cast<int>(i), kThumb, false, thumbs);
    thumb->setObjectName(QStringLiteral("photo.%1").arg(i));
    row->addWidget(thumb);
  }
  row->addStretch(1);
  auto* scroller = new PhotoRow(strip);
  scroller->setObjectName(QStringLiteral("photoRow"));
  scroller->setFrameShape(QFrame::NoFrame);
  scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  scroller->setFocusPolicy(Qt::NoFocus);
  scroller->setWidgetResizable(true);
  scroller->setWidget(thumbs);
  // Room for the thumbnails and the sideways scroll bar under them.
  scroller->setFixedHeight(kThumb + scroller->horizontalScrollBar()->sizeHint().height());
  column->addWidget(scroller);
  return strip;
}

QWidget* createVehiclesScreen(ScreenContext& ctx) { return new VehiclesScreen(ctx); }

}  // namespace motors
