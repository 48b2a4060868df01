/*
 * Lists the other apps of the same family and lets the user share profile details with them and
 * update them. A stacked layout shows a busy indicator until load() runs on the first turn of the
 * event loop, then switches to a scroll area holding three parts: a connect card (profile chips
 * and a Connect button), an updates card (one row per offer, plus a check-again button), and a
 * catalogue of section headers and tile grids. The page keeps its state in profile_, installed_,
 * update_, others_, checking_ and busy_. showChips, showUpdates and showCatalogue each rebuild
 * their part from that state, and chainTabOrder then relinks focus across the widgets they made.
 */
#include "app/family/apps_page.h"

#include <QApplication>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/family/family_context.h"
#include "app/shell/shell_pieces.h"
#include "app/theme/hud_effects.h"
#include "app/theme/hud_metrics.h"
#include "app/theme/hud_panel.h"
#include "app/theme/hud_theme.h"
#include "app/theme/icons.h"
#include "app/widgets/clear_layout.h"
#include "app/widgets/flow_layout.h"
#include "app/widgets/message_bar.h"
#include "app/widgets/responsive_grid.h"
#include "app/widgets/spinner_icon.h"
#include "core/format/format.h"

namespace motors {

namespace {

// Layout sizes in pixels, and emoji sizes in font points for hudFont.
constexpr int kPageMargin = 16;
constexpr int kCardGap = 12;
constexpr int kLineGap = 10;
constexpr int kHeadIcon = 22;
constexpr int kButtonIcon = 18;
constexpr int kIconTextGap = 6;
constexpr int kSmallSpinner = 20;
// One spin step is 30 degrees every 40 ms, so a full turn takes 12 steps, or 480 ms. Both
// SmallSpinner and the busy Connect button use it.
constexpr int kSpinStepMs = 40;
constexpr int kChipGap = 8;
constexpr int kChipPadH = 12;
constexpr int kChipPadV = 6;
constexpr qreal kRowEmojiSize = 24;
constexpr qreal kTileEmojiSize = 28;
constexpr qreal kSectionEmojiSize = 20;
constexpr int kSectionIndent = 28;
constexpr qreal kCountBadgeRadius = 10;
constexpr int kCountBadgePadH = 8;
constexpr int kTileIcon = 18;
constexpr int kTileGap = 12;
constexpr qreal kFocusRing = 2;

// The nine details of the shared profile in the order shown, with their labels.
struct ProfileLabel {
  // The key looked up in profile_. The label is translated through rt() when a chip is made.
  const char* key;
  const char* label;
};
// The array order is the chip order. Entries whose value is empty are skipped by showChips.
constexpr ProfileLabel kProfileLabels[] = {
    {"name", "Name"},       {"dob", "Date of birth"},         {"mobile", "Mobile"},
    {"business", "Business"}, {"vehicle", "Vehicle no."},     {"plot_l", "Plot length (ft)"},
    {"plot_b", "Plot breadth (ft)"}, {"bearing", "Bearing (°)"}, {"facing", "Facing"},
};

// The theme is read on every call, not cached, so painting done after a theme change picks up the
// new colours.
const HudPalette& colours() { return currentHudTheme().colors; }

enum class IconRole { Primary, Text, Success };

// Text, and any value outside the listed cases, falls through to the text colour.
QColor roleColour(IconRole role) {
  switch (role) {
    case IconRole::Primary: return colours().primary;
    case IconRole::Success: return colours().success;
    case IconRole::Text: break;
  }
  return colours().text;
}

// An icon painted in a theme role, so it follows a theme change.
class RoleIcon : public QWidget {
 public:
  // The icon is loaded once. Its colour is resolved on each paint from the role.
  RoleIcon(const QString& name, int size, IconRole role, QWidget* parent)
      : QWidget(parent), icon_(hudIcon(name)), size_(size), role_(role) {
    setFixedSize(size, size);
    // Clicks and hover pass through to the tile or row beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    paintIcon(p, QRectF(0, 0, size_, size_), icon_, roleColour(role_));
  }

 private:
  QIcon icon_;
  int size_;
  IconRole role_;
};

// A quarter-open ring that turns while it is shown.
class SmallSpinner : public QWidget {
 public:
  // The timer is started and stopped by the show and hide events, so a hidden spinner costs
  // nothing.
  explicit SmallSpinner(QWidget* parent) : QWidget(parent) {
    setFixedSize(kSmallSpinner, kSmallSpinner);
    timer_.setInterval(kSpinStepMs);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] {
      angle_ = (angle_ + 30) % 360;
      update();
    });
  }

 protected:
  void showEvent(QShowEvent*) override { timer_.start(); }
  void hideEvent(QHideEvent*) override { timer_.stop(); }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colours().primary, 2.2, Qt::SolidLine, Qt::RoundCap));
    // drawArc takes sixteenths of a degree. The negative start makes the arc turn clockwise, and
    // the 270-degree span leaves a quarter open. The 3 px inset keeps the 2.2 px pen inside the
    // widget.
    p.drawArc(QRectF(3, 3, width() - 6, height() - 6), -angle_ * 16, 270 * 16);
  }

 private:
  QTimer timer_;
  int angle_ = 0;
};


// The button icon with room after it: a styled button puts its text right against the icon.
QIcon withGap(const QPixmap& icon, qreal dpr) {
  // The pixmap is the icon width plus the gap, in device pixels. For example, dpr 2 gives 48 by 36
  // pixels for 24 by 18. The transparent fill leaves the trailing gap empty.
  QPixmap out(QSize(kButtonIcon + kIconTextGap, kButtonIcon) * dpr);
  out.setDevicePixelRatio(dpr);
  out.fill(Qt::transparent);
  QPainter p(&out);
  p.drawPixmap(QPointF(0, 0), icon);
  return QIcon(out);
}

// One detail to be shared: a compact, read-only chip.
class ProfileChip : public QLabel {
 public:
  // The padding keeps the text clear of the rounded outline painted below.
  ProfileChip(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setFont(hudFont(hud::kSmallSize, hud::kWeightMedium));
    setContentsMargins(kChipPadH, kChipPadV, kChipPadH, kChipPadV);
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    {
      QPainter p(this);
      p.setRenderHint(QPainter::Antialiasing);
      // The half-pixel inset puts the 1 px outline on pixel centres, so it stays sharp.
      const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
      // Capping the radius at half the height turns a short chip into a pill.
      const qreal radius = std::min<qreal>(hud::kChipRadius, r.height() / 2);
      p.setPen(QPen(colours().outline, 1));
      p.setBrush(colours().chip);
      p.drawRoundedRect(r, radius, radius);
    }
    QLabel::paintEvent(event);
  }
};


// Word wrap is always on, so long text grows the label downward instead of widening the page.
QLabel* textLine(const QString& text, const QString& name, QWidget* parent, qreal size = hud::kBodySize,
                 int weight = QFont::Normal) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  label->setWordWrap(true);
  label->setFont(hudFont(size, weight));
  return label;
}

QLabel* mutedLine(const QString& text, const QString& name, QWidget* parent) {
  QLabel* label = textLine(text, name, parent, hud::kSmallSize);
  // Gives the label the small size and marks it with the muted role property.
  label->setProperty("hudRole", QStringLiteral("muted"));
  return label;
}

QLabel* emojiLabel(const QString& emoji, qreal size, QWidget* parent) {
  auto* label = new QLabel(emoji, parent);
  label->setFont(hudFont(size));
  label->setAlignment(Qt::AlignCenter);
  // The minimum width is 1.4 times the point size, truncated. For example, 24 gives 33 (from
  // 33.6), so emoji columns line up across rows.
  label->setMinimumWidth(static_cast<int>(size * 1.4));
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  return label;
}

// A heading row: an icon in a role colour and the title.
QHBoxLayout* headingRow(const QString& icon, IconRole role, const QString& title, const QString& name,
                        QWidget* parent) {
  auto* row = new QHBoxLayout;
  row->setSpacing(hud::kSectionIconGap);
  row->addWidget(new RoleIcon(icon, kHeadIcon, role, parent));
  auto* label = textLine(title, name, parent);
  applyTextRole(label, TextRole::TitleMedium);
  row->addWidget(label, 1);
  return row;
}

// Every card is a HudPanel carrying an object name, so it can be found by name.
HudPanel* card(const QString& name, QWidget* parent) {
  auto* panel = new HudPanel(0.35, std::nullopt, parent);
  panel->setObjectName(name);
  return panel;
}

// The primary colour's container tone: the badge of a section.
QColor primaryContainer() { return blendOver(colours().surface, colours().primary, 0.22); }

class CountBadge : public QWidget {
 public:
  // The width is the larger of the height plus 4, or the text width plus 16. A one-digit count
  // therefore gets a square badge, and longer counts widen it.
  CountBadge(int count, QWidget* parent) : QWidget(parent), text_(QString::fromStdString(num0(count))) {
    setFont(hudFont(hud::kSmallSize, hud::kWeightBold));
    const QFontMetrics fm(font());
    setFixedSize(std::max(fm.height() + 4, fm.horizontalAdvance(text_) + 2 * kCountBadgePadH), fm.height() + 4);
  }
  QString text() const { return text_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(primaryContainer());
    // Capping the radius at half the height gives round ends.
    const qreal radius = std::min<qreal>(kCountBadgeRadius, height() / 2.0);
    p.drawRoundedRect(QRectF(rect()), radius, radius);
    p.setPen(colours().text);
    p.drawText(rect(), Qt::AlignCenter, text_);
  }

 private:
  QString text_;
};

// A section title on one line while there is room, wrapped in a narrow window
// (it never widens the page), with the count right after it either way.
class SectionTitle : public QLabel {
 public:
  SectionTitle(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setFont(hudFont(hud::kTitleMediumSize, hud::kWeightBold));
    setWordWrap(true);
  }
  // The hint asks for the whole text on one line, plus 2 px of slack, at the height that width
  // needs. With word wrap on, the layout may still give it less width, and it then wraps.
  QSize sizeHint() const override {
    const QFontMetrics fm(font());
    const int w = fm.horizontalAdvance(text()) + 2;
    return QSize(w, heightForWidth(w));
  }
};

// Compares the id with this app's own id. The catalogue uses this to leave this app out.
bool isSelf(const VeskApp& app) { return app.id == QLatin1String(kVeskAppId); }

}  // namespace

// ---- section header ----

VeskSectionHeader::VeskSectionHeader(const VeskSection& section, int count, QWidget* parent)
    : QWidget(parent), id_(section.id), count_(count) {
  // The section id in the object name tells the headers apart.
  setObjectName(QStringLiteral("vesk.apps.section.") + section.id);
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, kLineGap, 0, 0);
  col->setSpacing(2);
  auto* row = new QHBoxLayout;
  row->setSpacing(hud::kSectionIconGap);
  auto* emoji = emojiLabel(section.emoji, kSectionEmojiSize, this);
  // The emoji column plus the row gap equals kSectionIndent, the same left margin the subtitle
  // gets, so the subtitle starts under the title.
  emoji->setFixedWidth(kSectionIndent - hud::kSectionIconGap);
  row->addWidget(emoji);
  auto* title = new SectionTitle(rt(section.title), this);
  title->setObjectName(QStringLiteral("vesk.apps.section.title"));
  row->addWidget(title);
  auto* badge = new CountBadge(count, this);
  badge->setObjectName(QStringLiteral("vesk.apps.section.count"));
  // Screen readers announce the count shown in the badge.
  badge->setAccessibleName(badge->text());
  row->addWidget(badge);
  row->addStretch(1);
  col->addLayout(row);
  auto* subtitle = mutedLine(rt(section.subtitle), QStringLiteral("vesk.apps.section.subtitle"), this);
  subtitle->setContentsMargins(kSectionIndent, 0, 0, 0);
  col->addWidget(subtitle);
}

// ---- tile ----

VeskAppTile::VeskAppTile(const VeskApp& app, QWidget* parent) : QAbstractButton(parent), id_(app.id) {
  // The tile is a button. Its clicked signal is connected in showCatalogue to open the app.
  setObjectName(QStringLiteral("vesk.apps.tile.") + app.id);
  setText(app.name);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  setAccessibleName(app.name);
  const QString about = veskAbout(app);
  setAccessibleDescription(about);
  // The tile expands horizontally to fill its grid cell.
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(hud::kPanelPadding, kLineGap + 2, hud::kPanelPadding, kLineGap + 2);
  row->setSpacing(kTileGap);
  row->addWidget(emojiLabel(app.emoji, kTileEmojiSize, this), 0, Qt::AlignTop);
  auto* col = new QVBoxLayout;
  col->setSpacing(2);
  auto* name = textLine(app.name, QStringLiteral("vesk.apps.tile.name"), this, hud::kBodySize, hud::kWeightBold);
  // The labels let mouse events through, so the tile itself receives presses and hover.
  name->setAttribute(Qt::WA_TransparentForMouseEvents);
  col->addWidget(name);
  auto* sub = mutedLine(about, QStringLiteral("vesk.apps.tile.about"), this);
  sub->setAttribute(Qt::WA_TransparentForMouseEvents);
  col->addWidget(sub);
  col->addStretch(1);
  row->addLayout(col, 1);
  row->addWidget(new RoleIcon(QStringLiteral("open_in_new"), kTileIcon, IconRole::Text, this), 0, Qt::AlignTop);
  // paintEvent reads the current theme, so a theme change only needs a repaint.
  connect(&hudThemeNotifier(), &HudThemeNotifier::changed, this, qOverload<>(&QWidget::update));
}

void VeskAppTile::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // Hovered or held down, the tile is painted with a stronger panel style than at rest.
  const HudPanelStyle style = hudPanel(currentHudTheme(), hover_ || isDown() ? 0.6 : 0.3);
  const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
  paintHudPanelBody(p, r, style);
  // The focus ring is drawn over the body with the panel's own corner radius.
  if (hasFocus()) {
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(colours().primary, kFocusRing));
    p.drawRoundedRect(r, style.radius, style.radius);
  }
}

void VeskAppTile::keyPressEvent(QKeyEvent* event) {
  // Auto-repeat is ignored, so holding Enter opens the app once.
  if (!event->isAutoRepeat() && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
    click();
    return;
  }
  QAbstractButton::keyPressEvent(event);
}

void VeskAppTile::enterEvent(QEnterEvent* event) {
  // hover_ is kept by hand because paintEvent reads it to choose the panel style.
  hover_ = true;
  update();
  QAbstractButton::enterEvent(event);
}

void VeskAppTile::leaveEvent(QEvent* event) {
  hover_ = false;
  update();
  QAbstractButton::leaveEvent(event);
}

// ---- page ----

VeskAppsPage::VeskAppsPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("vesk.apps"));
  // The stack holds the spinner first and the scroll area second. load() switches between them.
  stack_ = new QStackedLayout(this);
  stack_->setContentsMargins(0, 0, 0, 0);

  spinner_ = new BusyIndicator(this);
  spinner_->setObjectName(QStringLiteral("vesk.apps.loading"));
  stack_->addWidget(spinner_);

  scroll_ = new QScrollArea(this);
  scroll_->setObjectName(QStringLiteral("vesk.apps.scroll"));
  // The body follows the viewport width, and the horizontal bar is off, so content must wrap
  // rather than scroll sideways.
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* body = new QWidget(scroll_);
  body->setObjectName(QStringLiteral("vesk.apps.body"));
  auto* col = new QVBoxLayout(body);
  col->setContentsMargins(kPageMargin, kPageMargin, kPageMargin, kPageMargin);
  col->setSpacing(kCardGap);
  // buildConnectCard ends in showChips while profile_ is still empty, so at first it shows the
  // nothing-to-share line and a disabled Connect button.
  col->addWidget(buildConnectCard());
  col->addWidget(buildUpdatesCard());
  auto* catalogue = new QWidget(body);
  catalogue->setObjectName(QStringLiteral("vesk.apps.catalogue"));
  // catalogue_ is emptied and refilled by every showCatalogue call.
  catalogue_ = new QVBoxLayout(catalogue);
  catalogue_->setContentsMargins(0, 0, 0, 0);
  catalogue_->setSpacing(kLineGap);
  col->addWidget(catalogue);
  col->addStretch(1);
  scroll_->setWidget(body);
  stack_->addWidget(scroll_);
  stack_->setCurrentWidget(spinner_);

  connect(&veskRegistryVersion(), &VeskRegistryVersion::changed, this, [this] {
    // Before load(), the state is empty. load() shows every part itself.
    if (loading()) return;
    showUpdates();
    showCatalogue();
  });
  // Coming back to the app starts an update check through onResumed.
  connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
    if (state == Qt::ApplicationActive) onResumed();
  });
  // A theme change recolours the Connect icon, whose ink depends on the palette.
  connect(&hudThemeNotifier(), &HudThemeNotifier::changed, this, &VeskAppsPage::showConnectButton);
  // The spinner gets its frame; the registry and the profile file are read right after.
  QTimer::singleShot(0, this, &VeskAppsPage::load);
}

VeskAppsPage::~VeskAppsPage() = default;

QWidget* VeskAppsPage::buildConnectCard() {
  HudPanel* panel = card(QStringLiteral("vesk.apps.connect"), this);
  auto* col = new QVBoxLayout(panel);
  col->setContentsMargins(hud::kPanelPadding, hud::kPanelPadding, hud::kPanelPadding, hud::kPanelPadding);
  col->setSpacing(kLineGap);
  col->addLayout(headingRow(QStringLiteral("hub"), IconRole::Primary, rt("Connect my TOLVEN apps"),
                            QStringLiteral("vesk.apps.connect.title"), panel));
  col->addWidget(textLine(rt("Shares these details with every TOLVEN app on this device, so you enter them once."),
                          QStringLiteral("vesk.apps.connect.text"), panel));
  chips_ = new QWidget(panel);
  chips_->setObjectName(QStringLiteral("vesk.apps.chips"));
  // The flow layout installs itself on chips_. showChips reaches it again through
  // chips_->layout().
  new FlowLayout(chips_, kChipGap);
  col->addWidget(chips_);
  nothingToShare_ = mutedLine(rt("Nothing to share yet — fill in your details in this app first."),
                              QStringLiteral("vesk.apps.nothingToShare"), panel);
  col->addWidget(nothingToShare_);
  connect_ = new QPushButton(rt("Connect"), panel);
  connect_->setObjectName(QStringLiteral("vesk.apps.connectButton"));
  // The icon size includes the gap, so the pixmap from withGap is drawn unscaled.
  connect_->setIconSize(QSize(kButtonIcon + kIconTextGap, kButtonIcon));
  connect_->setCursor(Qt::PointingHandCursor);
  connect(connect_, &QPushButton::clicked, this, &VeskAppsPage::connectApps);
  auto* buttonRow = new QHBoxLayout;
  buttonRow->addWidget(connect_);
  buttonRow->addStretch(1);
  col->addLayout(buttonRow);
  showChips();
  return panel;
}

QWidget* VeskAppsPage::buildUpdatesCard() {
  HudPanel* panel = card(QStringLiteral("vesk.apps.updates"), this);
  auto* col = new QVBoxLayout(panel);
  col->setContentsMargins(hud::kPanelPadding, hud::kPanelPadding, hud::kPanelPadding, hud::kPanelPadding);
  col->setSpacing(kLineGap);
  QHBoxLayout* head =
      headingRow(QStringLiteral("update"), IconRole::Text, rt("Updates"), QStringLiteral("vesk.apps.updates.title"), panel);
  auto* spinner = new SmallSpinner(panel);
  spinner->setObjectName(QStringLiteral("vesk.apps.checking"));
  spinner->hide();
  // Shown instead of the check-again button while checking_ is set.
  checkingSpinner_ = spinner;
  head->addWidget(spinner);
  checkAgain_ = new QToolButton(panel);
  checkAgain_->setObjectName(QStringLiteral("vesk.apps.checkAgain"));
  checkAgain_->setAutoRaise(true);
  checkAgain_->setIcon(hudIcon(QStringLiteral("refresh")));
  checkAgain_->setIconSize(QSize(kHeadIcon, kHeadIcon));
  checkAgain_->setToolTip(rt("Check again"));
  checkAgain_->setAccessibleName(rt("Check again"));
  checkAgain_->setCursor(Qt::PointingHandCursor);
  checkAgain_->setFocusPolicy(Qt::StrongFocus);
  connect(checkAgain_, &QToolButton::clicked, this, &VeskAppsPage::checkUpdates);
  head->addWidget(checkAgain_);
  col->addLayout(head);
  // Rows are rebuilt into this layout on every showUpdates call.
  updateRows_ = new QVBoxLayout;
  updateRows_->setSpacing(kLineGap);
  col->addLayout(updateRows_);
  allUpToDate_ = mutedLine(rt("All your TOLVEN apps are up to date."), QStringLiteral("vesk.apps.allUpToDate"), panel);
  // Stays hidden until showUpdates finds nothing to offer.
  allUpToDate_->hide();
  col->addWidget(allUpToDate_);
  return panel;
}

void VeskAppsPage::keyPressEvent(QKeyEvent* event) {
  // Enter presses the focused button as Space does (a button outside a dialog leaves Enter to us).
  if (!event->isAutoRepeat() && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
    auto* button = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
    // Only enabled buttons inside this page are clicked. Otherwise the key goes on to QWidget.
    if (button && isAncestorOf(button) && button->isEnabled()) {
      button->click();
      return;
    }
  }
  QWidget::keyPressEvent(event);
}

void VeskAppsPage::load() {
  // The installed set and the profile file are read before any state changes.
  QSet<QString> installed = installedVeskApps();
  VeskProfile profile = loadVeskProfile();
  // This app's own details win over the file's, but a blank one never hides a value.
  for (const auto& [key, value] : veskProfileOf().entries)
    if (!value.trimmed().isEmpty()) profile.set(key, value);
  // The state is assigned before the show calls, because they read it.
  installed_ = std::move(installed);
  profile_ = std::move(profile);
  stack_->setCurrentWidget(scroll_);
  showChips();
  showUpdates();
  showCatalogue();
  checkUpdates();
}

void VeskAppsPage::onResumed() {
  // A check already under way answers for this return too.
  if (loading() || checking_) return;
  checkUpdates();
}

void VeskAppsPage::checkUpdates() {
  // This prevents overlapping checks. checking_ is cleared only in the callback.
  if (checking_) return;
  checking_ = true;
  // showUpdates hides the check-again button while checking, which takes its focus. The focus is
  // given back once the check ends.
  const bool hadFocus = checkAgain_->hasFocus();
  showUpdates();
  veskSelfUpdate(true, this, [this, hadFocus](std::optional<VeskUpdate> offer) {
    QList<VeskUpdate> others = veskOtherUpdates();
    installed_ = installedVeskApps();
    // Counts the self offer plus every other offer not flagged install. For example, a self offer
    // and others flagged install, not install, not install make 3. showUpdates uses the same
    // filter for its rows.
    int pending = offer ? 1 : 0;
    for (const VeskUpdate& u : others)
      if (!u.install) ++pending;
    veskUpdateCount().set(pending);
    update_ = std::move(offer);
    others_ = std::move(others);
    checking_ = false;
    showUpdates();
    if (hadFocus) checkAgain_->setFocus(Qt::OtherFocusReason);
  });
}

void VeskAppsPage::connectApps() {
  // busy_ ignores further clicks until the deferred write has run.
  if (busy_) return;
  busy_ = true;
  showConnectButton();
  // The button shows its spinner for a frame; the file is written right after.
  QTimer::singleShot(0, this, [this] {
    // The result counts the other apps reached. Fewer than 1 gets the nothing-to-connect message.
    const int others = shareVeskProfile(profile_);
    busy_ = false;
    showConnectButton();
    MessageBar::show(this, others < 1 ? rt("No other TOLVEN app to connect yet.")
                                      : rt("Connected — your other TOLVEN apps now have these details."));
  });
}

void VeskAppsPage::showChips() {
  QLayout* flow = chips_->layout();
  // The old chips are cleared before the current profile is laid out again.
  clearLayout(flow);
  int shown = 0;
  for (const ProfileLabel& entry : kProfileLabels) {
    const QString value = profile_.value(QString::fromLatin1(entry.key));
    // Empty values make no chip. With only a name and a mobile set, two chips appear, in table
    // order.
    if (value.isEmpty()) continue;
    auto* chip = new ProfileChip(rt(entry.label) + QStringLiteral(": ") + value, chips_);
    chip->setObjectName(QStringLiteral("vesk.apps.chip.") + QString::fromLatin1(entry.key));
    flow->addWidget(chip);
    // A widget added to a parent that is already shown stays hidden until shown explicitly.
    chip->show();
    ++shown;
  }
  chips_->setVisible(shown > 0);
  nothingToShare_->setVisible(shown == 0);
  // The count is kept on the button, so showConnectButton can decide enablement without the
  // profile when it is called on a theme change.
  connect_->setProperty("chips", shown);
  showConnectButton();
}

void VeskAppsPage::showConnectButton() {
  const bool any = connect_->property("chips").toInt() > 0;
  connect_->setEnabled(!busy_ && any);
  // A disabled button gets the muted ink.
  const QColor ink = connect_->isEnabled() ? colours().onPrimary : colours().muted;
  if (busy_) {
    const qreal dpr = devicePixelRatioF();
    // Paints the spinner at the current angle, advances it 30 degrees, and schedules the next
    // frame 40 ms later. The loop ends once busy_ clears, and the final call restores the link
    // icon.
    connect_->setIcon(withGap(spinnerIcon(connectSpin_, ink, dpr).pixmap(QSize(kButtonIcon, kButtonIcon), dpr), dpr));
    connectSpin_ = (connectSpin_ + 30) % 360;
    QTimer::singleShot(kSpinStepMs, this, [this] {
      if (busy_) showConnectButton();
    });
  } else {
    const qreal dpr = devicePixelRatioF();
    connect_->setIcon(withGap(tintedIcon(hudIcon(QStringLiteral("link")), kButtonIcon, ink, dpr), dpr));
  }
}

void VeskAppsPage::showUpdates() {
  // The small spinner replaces the check-again button while a check runs.
  checkingSpinner_->setVisible(checking_);
  checkAgain_->setVisible(!checking_);
  clearLayout(updateRows_);
  // Emptied together with the rows, because the buttons it points to go with them.
  rowButtons_.clear();

  // Rows are parented to the updates card, which is found through the all-up-to-date line.
  QWidget* card = allUpToDate_->parentWidget();
  auto addRow = [&](const QString& objectName, const QString& emoji, const QString& title,
                    const std::optional<VeskUpdate>& offer) {
    auto* row = new QWidget(card);
    row->setObjectName(objectName);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(kTileGap);
    line->addWidget(emojiLabel(emoji, kRowEmojiSize, row));
    auto* text = new QVBoxLayout;
    text->setSpacing(2);
    auto* titleLabel = textLine(title, QStringLiteral("vesk.apps.row.title"), row, hud::kBodySize, hud::kWeightSemiBold);
    text->addWidget(titleLabel);
    // An offer shows its build date. Without an offer, the row says it is up to date.
    const QString subtitle =
        offer ? rt("Released") + QStringLiteral(" ") + veskBuildDate(offer->build) : rt("Up to date");
    text->addWidget(mutedLine(subtitle, QStringLiteral("vesk.apps.row.subtitle"), row));
    line->addLayout(text, 1);
    if (offer) {
      auto* button = new QPushButton(rt("Update"), row);
      button->setObjectName(QStringLiteral("vesk.apps.row.update"));
      button->setCursor(Qt::PointingHandCursor);
      // The offer is copied into the lambda. The QPointer covers a rebuild that deletes the button
      // before the update finishes.
      const VeskUpdate chosen = *offer;
      QPointer<QPushButton> guard(button);
      connect(button, &QPushButton::clicked, this, [this, chosen, guard] {
        if (guard) guard->setEnabled(false);
        runVeskUpdate(this, chosen, [guard](bool) {
          if (guard) guard->setEnabled(true);
        });
      });
      line->addWidget(button, 0, Qt::AlignVCenter);
      rowButtons_ << button;
    } else {
      auto* check = new RoleIcon(QStringLiteral("check_circle"), kHeadIcon, IconRole::Success, row);
      check->setObjectName(QStringLiteral("vesk.apps.row.upToDate"));
      line->addWidget(check, 0, Qt::AlignVCenter);
    }
    updateRows_->addWidget(row);
    row->show();
  };

  const std::optional<VeskApp> self = veskAppById(QString::fromLatin1(kVeskAppId));
  // The self row is always added, and shows no emoji if the registry lacks this app.
  addRow(QStringLiteral("vesk.apps.row.self"), self ? self->emoji : QString(), rt("This app"), update_);
  int otherRows = 0;
  for (const VeskUpdate& offer : others_) {
    // Offers flagged install get no row, matching the pending count.
    if (offer.install) continue;
    addRow(QStringLiteral("vesk.apps.row.") + offer.app.id, offer.app.emoji, offer.app.name, offer);
    ++otherRows;
  }
  // Shown only when no check is running, there is no self offer and no other row was added.
  allUpToDate_->setVisible(!checking_ && !update_ && otherRows == 0);
  chainTabOrder();
}

void VeskAppsPage::showCatalogue() {
  clearLayout(catalogue_);
  tiles_.clear();
  QList<VeskApp> apps;
  // This app is left out of its own catalogue.
  for (const VeskApp& app : veskApps())
    if (!isSelf(app)) apps << app;
  QWidget* host = catalogue_->parentWidget();
  for (const auto& [section, members] : veskBySection(apps)) {
    // The badge shows how many apps the section holds.
    auto* header = new VeskSectionHeader(section, static_cast<int>(members.size()), host);
    catalogue_->addWidget(header);
    header->show();
    auto* grid = new ResponsiveGrid({}, host);
    grid->setObjectName(QStringLiteral("vesk.apps.grid.") + section.id);
    for (const VeskApp& app : members) {
      auto* tile = new VeskAppTile(app, grid);
      // The app is captured by value, so the handler does not depend on the list it came from.
      connect(tile, &QAbstractButton::clicked, this, [this, app] {
        if (!openVeskApp(app)) MessageBar::show(this, rt("Could not open it."));
      });
      grid->addCard(tile);
      tiles_ << tile;
    }
    catalogue_->addWidget(grid);
    // Shown now, not on the next turn of the event loop: a redraw is complete at once.
    grid->show();
  }
  chainTabOrder();
}

void VeskAppsPage::chainTabOrder() {
  // Tab follows the rows: Connect, Check again, the update buttons, then the tiles.
  QList<QWidget*> chain{connect_, checkAgain_};
  // Null entries are skipped, so only live widgets join the chain.
  for (const auto& w : rowButtons_)
    if (w) chain << w;
  for (const auto& w : tiles_)
    if (w) chain << w;
  // Each neighbouring pair is linked, so n widgets take n minus 1 calls.
  for (int i = 1; i < chain.size(); ++i) QWidget::setTabOrder(chain[i - 1], chain[i]);
}

}  // namespace motors
