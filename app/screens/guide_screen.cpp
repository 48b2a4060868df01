/*
 * Builds the business guide page: a fixed table of lines of business, each shown as a card that
 * opens and closes. guideEntries keeps every text as an English literal, and t() translates it
 * only when a card builds its labels. GuideCard puts a header that is always visible (emoji,
 * title, capital and risk) above a body (summary, margin and turnover, tips, licences).
 * setExpanded shows or hides that body and redraws the chevron to match. A left click released
 * inside the card toggles it, and createGuideScreen stacks one collapsed card per entry in a
 * scroll area.
 */
#include "app/screens/guide_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/i18n/i18n.h"
#include "app/theme/hud_metrics.h"
#include "app/theme/hud_theme.h"
#include "app/theme/icons.h"

namespace motors {

// The table is a function-local static, built on the first call and kept for the whole run, so the
// returned reference never dangles. Cards read the entry only while they are being constructed and
// keep no pointer to it.
const std::vector<GuideEntry>& guideEntries() {
  // Each initialiser follows the GuideEntry field order: key, icon, title, capital, margin,
  // turnover, risk, summary, tips, licences. This is not the order on screen: capital and risk go
  // in the header, margin and turnover in the body. The key becomes part of the card's object
  // name, so it must stay ASCII and unique.
  static const std::vector<GuideEntry> entries{
      {"two_wheeler_flip", "🏍️", tr_noop("Used two-wheeler flipping"), tr_noop("Low (Rs 30k-2 L rolling)"),
       tr_noop("Rs 3k-12k / bike (15-30%)"), tr_noop("Fast (7-20 days)"), tr_noop("Low"),
       tr_noop("Buy clean single-owner bikes and scooters, do light repairs and detailing, and resell them "
               "quickly. The best way to start with little capital: volume makes the money."),
       {tr_noop("Stick to top-demand models (commuter 100-125cc) that resell in days."),
        tr_noop("Budget a fixed refurbishment cap per bike and never exceed it."),
        tr_noop("A wash + polish + new mirrors/grips can add Rs 2-3k for Rs 400 spend."),
        tr_noop("Verify one owner, clear RC, no finance hypothecation before buying.")},
       {tr_noop("RC transfer (Form 29/30)"), tr_noop("GST if turnover over threshold")}},

      {"consignment", "🤝", tr_noop("Consignment / commission sales"), tr_noop("Almost zero (no stock money)"),
       tr_noop("2-6% of sale, or a flat fee"), tr_noop("Depends on footfall"), tr_noop("Very low"),
       tr_noop("Sell owners' vehicles for a commission without tying up your own money. List, show and close "
               "the deal, keep your fee and pay the owner the balance."),
       {tr_noop("Sign a simple written consignment note (price floor + your fee)."),
        tr_noop("Agree who pays for repairs and parking before you list."),
        tr_noop("Hold the RC/keys only with the owner's consent; document everything."),
        tr_noop("Combine with your own stock so buyers always have choice.")},
       {tr_noop("Written consignment authorisation from the owner"), tr_noop("GST on the commission")}},

      {"certified_used_car", "🚗", tr_noop("Certified / refurbished used cars"), tr_noop("High (Rs 3-15 L rolling)"),
       tr_noop("Rs 25k-1 L / car (8-18%)"), tr_noop("Medium (2-6 weeks)"), tr_noop("Medium"),
       tr_noop("Buy sound used cars, recondition them, give a short warranty and sell at a premium. Trust and "
               "presentation are what you really sell."),
       {tr_noop("Inspect every car on a fixed checklist before you pay for it."),
        tr_noop("Show the service history and inspection report to every buyer."),
        tr_noop("Give a short written warranty on engine and gearbox."),
        tr_noop("Tie up with a bank or NBFC so buyers get finance on the spot.")},
       {tr_noop("RC transfer (Form 29/30)"), tr_noop("Registered dealer authorisation from the RTO"),
        tr_noop("GST registration")}},

      {"service_workshop", "🔧", tr_noop("Service & repair workshop"), tr_noop("Medium (Rs 3-10 L for tools and bays)"),
       tr_noop("Labour 60-80%, parts 15-30%"), tr_noop("Daily (jobs close in 1-3 days)"), tr_noop("Low"),
       tr_noop("Labour is almost pure margin and every job pulls parts sales. Service packages and reminders "
               "bring customers back every few months, so the income keeps coming."),
       {tr_noop("Write a job card with the customer's complaints before touching the vehicle."),
        tr_noop("Call the customer for approval before any extra work."),
        tr_noop("Sell fixed-price service packages for popular models."),
        tr_noop("Send service reminders so customers come back on time.")},
       {tr_noop("Shop & establishment registration"), tr_noop("GST registration"),
        tr_noop("Pollution board consent for waste oil")}},

      {"spares_counter", "🧰", tr_noop("Spare-parts counter"), tr_noop("Medium (Rs 2-8 L in stock)"),
       tr_noop("15-35% per part"), tr_noop("Fast for consumables, slow for the rest"), tr_noop("Low to medium"),
       tr_noop("A few fast-moving parts make most of the money. Stock them deep, set reorder levels so they never "
               "run out, and keep slow items to a minimum."),
       {tr_noop("Find your top 50 parts and never run out of them."),
        tr_noop("Set a reorder level for every fast-moving part."),
        tr_noop("Buy from two vendors to compare price and delivery."),
        tr_noop("Clear slow-moving stock with a discount before it ages.")},
       {tr_noop("GST registration"), tr_noop("Shop & establishment registration")}},

      {"dismantle_salvage", "♻️", tr_noop("Dismantling & used-parts (salvage)"), tr_noop("Medium (Rs 2-10 L)"),
       tr_noop("2-3x the scrap value"), tr_noop("Slow to medium"), tr_noop("Medium"),
       tr_noop("End-of-life vehicles are worth more as parts than as scrap. Harvest, grade and sell the good parts, "
               "and scrap the rest under the scrapping-facility rules."),
       {tr_noop("Buy only vehicles with clear papers and get the RC cancelled."),
        tr_noop("Grade every harvested part and label it with its source vehicle."),
        tr_noop("List engines, gearboxes and panels online to reach more buyers."),
        tr_noop("Drain oil and fluids safely before dismantling.")},
       {tr_noop("Registered scrapping facility (RVSF) authorisation"), tr_noop("Pollution board consent"),
        tr_noop("GST registration")}},

      {"commercial_tractor", "🚜", tr_noop("Commercial & tractor resale"), tr_noop("High (Rs 5-20 L rolling)"),
       tr_noop("Rs 30k-1.5 L / vehicle"), tr_noop("Medium, seasonal"), tr_noop("Medium to high"),
       tr_noop("Used tractors, autos, light commercial vehicles and pickups sell with big margins in rural and "
               "semi-urban markets, mostly on finance."),
       {tr_noop("Time your stock to the harvest and wedding seasons."),
        tr_noop("Tie up with local financiers who know farmers and drivers."),
        tr_noop("Check hours run, tyres and hydraulics on every tractor."),
        tr_noop("Confirm the permit and fitness certificate of commercial vehicles.")},
       {tr_noop("RC transfer (Form 29/30)"), tr_noop("Finance NOC (Form 35) for hypothecated vehicles"),
        tr_noop("GST registration")}},

      {"ev_battery", "🔋", tr_noop("EV service, battery & retrofit"), tr_noop("Low to medium (Rs 1-5 L)"),
       tr_noop("20-40% per job"), tr_noop("Fast"), tr_noop("Medium"),
       tr_noop("E-rickshaw and EV battery replacement, charger repair and cycle-to-e-cycle retrofits: a young "
               "niche with high margins and growing demand."),
       {tr_noop("Learn battery safety and keep a fire extinguisher near the chargers."),
        tr_noop("Stock the common e-rickshaw battery sizes."),
        tr_noop("Offer free battery health checks to bring customers in."),
        tr_noop("Give a written warranty on every battery you fit.")},
       {tr_noop("GST registration"), tr_noop("Battery waste (EPR) registration")}},
  };
  return entries;
}

namespace {

// Point size handed to hudFont for the emoji, which is drawn larger than the title next to it.
constexpr qreal kEmojiSize = 26;
constexpr int kEmojiBox = 36;  // emoji differ in width; titles line up anyway
constexpr int kChevronSize = 22;
constexpr int kHeaderGap = 12;
// kBodySide is used for the left and right margins of both the header row and the body, so the
// body text lines up under the header. kBodyBottom pads the header above and below, and the body
// below only.
constexpr int kBodyGap = 6;
constexpr int kBodySide = 16;
constexpr int kBodyBottom = 12;
constexpr int kPageSpace = 12;
constexpr int kCardGap = 8;

// Every body line is a word-wrapped label aligned to the top left at body size. It carries an
// object name, so each kind of line can be found or styled by that name.
QLabel* bodyText(const QString& text, const char* objectName, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(objectName));
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label->setFont(hudFont(hud::kBodySize));
  return label;
}

// Builds "label: value · label: value". The caller passes labels that are already translated; the
// values are raw entry fields and are translated here. For the first entry, Capital and Risk give
// "Capital: Low (Rs 30k-2 L rolling) · Risk: Low" before translation.
QString joined(const QString& a, const char* aValue, const QString& b, const char* bValue) {
  return a + QStringLiteral(": ") + t(aValue) + QStringLiteral(" · ") + b + QStringLiteral(": ") + t(bValue);
}

}  // namespace

// The card gives its outer column zero margins and spacing, so the header row and the body set all
// of the padding. The object name is "guide.card." followed by the entry key, for example
// guide.card.consignment.
GuideCard::GuideCard(const GuideEntry& entry, QWidget* parent) : HudPanel(0.35, std::nullopt, parent) {
  setObjectName(QStringLiteral("guide.card.%1").arg(QString::fromLatin1(entry.key)));
  setCursor(Qt::PointingHandCursor);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* header = new QWidget(this);
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(kBodySide, kBodyBottom, kBodySide, kBodyBottom);
  row->setSpacing(kHeaderGap);
  // The icon field holds UTF-8 bytes, so it is decoded with fromUtf8 and not with fromLatin1 as
  // the key is.
  auto* icon = new QLabel(QString::fromUtf8(entry.icon), header);
  icon->setObjectName(QStringLiteral("guide.icon"));
  icon->setFont(hudFont(kEmojiSize));
  icon->setFixedWidth(kEmojiBox);
  icon->setAlignment(Qt::AlignCenter);
  row->addWidget(icon);
  auto* titles = new QVBoxLayout;
  titles->setSpacing(2);
  auto* title = new QLabel(t(entry.title), header);
  title->setObjectName(QStringLiteral("guide.title"));
  title->setWordWrap(true);
  title->setFont(hudFont(hud::kTitleMediumSize, hud::kWeightBold));
  titles->addWidget(title);
  // Shows only capital and risk so a collapsed card is a quick comparison; margin and turnover
  // wait in the body.
  auto* subtitle = new QLabel(joined(t("Capital"), entry.capital, t("Risk"), entry.risk), header);
  subtitle->setObjectName(QStringLiteral("guide.subtitle"));
  subtitle->setWordWrap(true);
  subtitle->setFont(hudFont(hud::kSmallSize));
  subtitle->setProperty("hudRole", QStringLiteral("muted"));
  titles->addWidget(subtitle);
  // The title column gets stretch factor 1, so it takes up the spare width and pushes the chevron
  // to the right edge.
  row->addLayout(titles, 1);
  // The label gets its pixmap only in setExpanded, which the constructor calls at its end.
  chevron_ = new QLabel(header);
  chevron_->setFixedSize(kChevronSize, kChevronSize);
  row->addWidget(chevron_);
  column->addWidget(header);

  // The body is built in full up front. Opening and closing the card only change its visibility
  // and never rebuild the labels.
  body_ = new QWidget(this);
  body_->setObjectName(QStringLiteral("guide.body"));
  auto* lines = new QVBoxLayout(body_);
  lines->setContentsMargins(kBodySide, 0, kBodySide, kBodyBottom);
  lines->setSpacing(0);
  lines->addWidget(bodyText(t(entry.summary), "guide.summary", body_));
  lines->addSpacing(kBodyGap);
  lines->addWidget(bodyText(joined(t("Margin"), entry.margin, t("Turnover"), entry.turnover), "guide.figures", body_));
  lines->addSpacing(kBodyGap);
  // Each tip has a bullet prefix that is not translated. Its position in the tip list is stored in
  // an "index" property, so tips sharing one object name can still be told apart.
  for (size_t i = 0; i < entry.tips.size(); ++i) {
    QLabel* tip = bodyText(QStringLiteral("• ") + t(entry.tips[i]), "guide.tip", body_);
    tip->setProperty("index", static_cast<int>(i));
    lines->addWidget(tip);
  }
  // The licences line, and the gap above it, are added only when the list is not empty, so a card
  // without licences ends on its last tip with no spare space.
  if (!entry.licences.empty()) {
    QStringList licences;
    for (const char* licence : entry.licences) licences.append(t(licence));
    lines->addSpacing(kBodyGap);
    lines->addWidget(bodyText(t("Licences & papers") + QStringLiteral(": ") + licences.join(QStringLiteral(", ")),
                              "guide.licences", body_));
  }
  column->addWidget(body_);
  // This call must come after body_ and chevron_ exist. It is needed even though expanded_ already
  // starts false, because it hides the body and draws the chevron for the first time.
  setExpanded(false);
}

// There is no early return when the state does not change. Calling setExpanded with the current
// value still re-tints the chevron for the current theme and pixel ratio.
void GuideCard::setExpanded(bool expanded) {
  expanded_ = expanded;
  body_->setVisible(expanded);
  const QString icon = expanded ? QStringLiteral("expand_less") : QStringLiteral("expand_more");
  // The colour is the theme's muted colour read at the moment of the call. A theme change
  // therefore shows on the chevron only at the next toggle. Scaling by devicePixelRatioF keeps the
  // pixmap sharp on high-density screens.
  chevron_->setPixmap(tintedIcon(hudIcon(icon), kChevronSize, currentHudTheme().colors.muted, devicePixelRatioF()));
}

// Taking the press makes the release come here too.
void GuideCard::mousePressEvent(QMouseEvent* event) { event->accept(); }

// The card toggles only on a left-button release whose point is still inside the card. Pressing
// and then dragging off the card before letting go leaves it as it was.
void GuideCard::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) setExpanded(!expanded_);
}

// widgetResizable makes the page follow the viewport width. With the horizontal bar switched off,
// long texts wrap instead of scrolling sideways.
QWidget* createGuideScreen() {
  auto* scroll = new QScrollArea;
  scroll->setObjectName(QStringLiteral("guide"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* page = new QWidget;
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(kPageSpace, kPageSpace, kPageSpace, kPageSpace);
  column->setSpacing(kCardGap);
  for (const GuideEntry& entry : guideEntries()) column->addWidget(new GuideCard(entry, page));
  // The final stretch keeps the cards packed at the top when all of them together are shorter than
  // the viewport. The returned scroll area has no parent, so whoever receives it must give it one.
  column->addStretch(1);
  scroll->setWidget(page);
  return scroll;
}

}  // namespace motors
