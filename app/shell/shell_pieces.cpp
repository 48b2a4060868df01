/*
 * Builds the shell's visual pieces: the app bar, the navigation rail and its buttons, the divider,
 * the side menu overlay and its entries, the frame around a pushed page, a busy spinner, the About
 * dialog and a round-logo helper. Most colours are read from the current theme at paint time
 * through colors(); the side menu panel and the pushed page's bar copy theirs into a palette once,
 * when they are built. The rail and the side menu filter their own buttons' key presses and use
 * tabStep, which wraps around, to move focus. They report choices through selected(i), while the
 * bar and the page report through menuClicked, themeClicked and backRequested.
 */
#include "app/shell/shell_pieces.h"

#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "app/i18n/i18n.h"
#include "app/platform/accessible_names.h"
#include "app/theme/hud_metrics.h"
#include "app/theme/hud_theme.h"
#include "app/theme/icons.h"
#include "motors_version.h"

namespace motors {

namespace {

constexpr int kBarHeight = 56;
constexpr int kBarIcon = 24;
constexpr int kTitleLogoRadius = 14;
constexpr int kMenuLogoRadius = 22;
constexpr int kMenuGarageIcon = 34;
// Upper bound on the side panel's width; openMenu also keeps 56 px of backdrop free.
constexpr int kSideMenuWidth = 304;
constexpr int kAboutIcon = 40;

// Looked up on every call, so a theme change shows at the next paint.
const HudPalette& colors() { return currentHudTheme().colors; }

// Buttons in the bar take focus by Tab only, so clicking one never pulls focus away from the page.
QToolButton* barButton(const QString& icon, const QString& tooltip, const QString& name, QWidget* parent) {
  auto* b = new QToolButton(parent);
  b->setObjectName(name);
  b->setAutoRaise(true);
  b->setIcon(hudIcon(icon));
  b->setIconSize(QSize(kBarIcon, kBarIcon));
  b->setToolTip(tooltip);
  b->setCursor(Qt::PointingHandCursor);
  b->setFocusPolicy(Qt::TabFocus);
  return b;
}

// The tinted garage icon stands in wherever no shop logo decodes.
QPixmap garagePixmap(int size, qreal dpr) {
  return tintedIcon(hudIcon(QStringLiteral("garage")), size, colors().accent, dpr);
}

// Where an arrow, Home or End key moves within a column of count tabs; -1
// when the key is not one of them.
int tabStep(int key, int from, int count) {
  switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Left:
      // Adding count before the modulo keeps the result non-negative. With 5 tabs, Up from 0 gives
      // (0+5-1)%5 = 4, and Down from 4 gives 0, so moving past either end wraps around.
      return (from + count - 1) % count;
    case Qt::Key_Down:
    case Qt::Key_Right:
      return (from + 1) % count;
    case Qt::Key_Home:
      return 0;
    case Qt::Key_End:
      return count - 1;
    default:
      return -1;
  }
}

bool isEnter(const QKeyEvent* e) { return e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter; }

}  // namespace

// Returns a null pixmap when the text is empty or does not decode as an image; callers test
// isNull() to fall back to the garage icon.
QPixmap circleLogo(const QString& base64, int radius, qreal dpr) {
  if (base64.isEmpty()) return {};
  QImage img;
  if (!img.loadFromData(QByteArray::fromBase64(base64.toLatin1()))) return {};
  const int side = 2 * radius;
  // The buffer is sized in device pixels and then marked with dpr, so it lays out at side logical
  // pixels. For example, radius 14 at dpr 2 gives side 28 and a 56×56 buffer.
  QPixmap out(QSize(side, side) * dpr);
  out.setDevicePixelRatio(dpr);
  out.fill(Qt::transparent);
  QPainter p(&out);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  QPainterPath clip;
  clip.addEllipse(QRectF(0, 0, side, side));
  p.setClipPath(clip);
  QImage scaled = img.scaled(QSize(side, side) * dpr, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
  scaled.setDevicePixelRatio(dpr);
  const QPointF off((side - scaled.width() / dpr) / 2, (side - scaled.height() / dpr) / 2);
  p.drawImage(off, scaled);
  return out;
}

// ---- BusyIndicator ----

BusyIndicator::BusyIndicator(QWidget* parent) : QWidget(parent) {
  // 16 ms per tick at 6° a step makes a full turn in 60 ticks, about a second.
  timer_.setInterval(16);
  connect(&timer_, &QTimer::timeout, this, [this] {
    angle_ = (angle_ + 6) % 360;
    update();
  });
}

// The timer runs only while the spinner is visible, so a hidden spinner costs no repaints.
void BusyIndicator::showEvent(QShowEvent*) { timer_.start(); }
void BusyIndicator::hideEvent(QHideEvent*) { timer_.stop(); }

void BusyIndicator::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), colors().window);
  p.setRenderHint(QPainter::Antialiasing);
  const qreal r = 20;
  QRectF arc(width() / 2.0 - r, height() / 2.0 - r, 2 * r, 2 * r);
  QPen pen(colors().accent, 4, Qt::SolidLine, Qt::RoundCap);
  p.setPen(pen);
  // QPainter takes arc angles in sixteenths of a degree. The negated start makes the arc turn
  // clockwise as angle_ grows, and drawing 270° leaves a quarter-circle gap.
  p.drawArc(arc, -angle_ * 16, 270 * 16);
}

// ---- ShellAppBar ----

ShellAppBar::ShellAppBar(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("shell.appBar"));
  setFixedHeight(kBarHeight);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(8, 0, 8, 0);
  row->setSpacing(6);
  menuButton_ = barButton(QStringLiteral("menu"), t("Menu"), QStringLiteral("shell.menuButton"), this);
  connect(menuButton_, &QToolButton::clicked, this, &ShellAppBar::menuClicked);
  row->addWidget(menuButton_);
  logo_ = new QLabel(this);
  logo_->setObjectName(QStringLiteral("shell.titleLogo"));
  row->addWidget(logo_);
  titleLabel_ = new QLabel(this);
  titleLabel_->setObjectName(QStringLiteral("shell.title"));
  applyTextRole(titleLabel_, TextRole::AppBarTitle);
  // Because the horizontal size policy is Ignored, a long title never widens the bar; elide() fits
  // the text to whatever width the label is given.
  titleLabel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  row->addWidget(titleLabel_, 1);

  langButton_ = barButton(QStringLiteral("translate"), t("Language"), QStringLiteral("shell.langButton"), this);
  langButton_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  // Shows the short label of the language active when the bar is built.
  langButton_->setText(langShortLabel(appLang().code()));
  langButton_->setPopupMode(QToolButton::InstantPopup);
  row->addWidget(langButton_);
  themeButton_ = barButton(QStringLiteral("theme"), t("Toggle theme"), QStringLiteral("shell.themeButton"), this);
  connect(themeButton_, &QToolButton::clicked, this, &ShellAppBar::themeClicked);
  row->addWidget(themeButton_);
  overflowButton_ = barButton(QStringLiteral("more_vert"), t("More"), QStringLiteral("shell.overflowButton"), this);
  overflowButton_->setPopupMode(QToolButton::InstantPopup);
  row->addWidget(overflowButton_);
}

void ShellAppBar::setMenuButtonVisible(bool visible) { menuButton_->setVisible(visible); }

void ShellAppBar::setOverflowMenu(QMenu* menu) { overflowButton_->setMenu(menu); }

void ShellAppBar::setLanguageMenu(QMenu* menu) { langButton_->setMenu(menu); }

void ShellAppBar::setSyncButton(QWidget* button) {
  auto* row = static_cast<QHBoxLayout*>(layout());
  // The sync button goes directly after the title.
  row->insertWidget(row->indexOf(titleLabel_) + 1, button);
}

void ShellAppBar::setFamilyButtons(QWidget* buttons) {
  auto* row = static_cast<QHBoxLayout*>(layout());
  // The family buttons go directly before the language button. The tab chain is then rebuilt in
  // layout order, including the focusable children of each inserted container.
  row->insertWidget(row->indexOf(langButton_), buttons);
  // Buttons added after the bar was built still take Tab in the order they are shown.
  QList<QWidget*> chain;
  for (int i = 0; i < row->count(); ++i) {
    QWidget* w = row->itemAt(i)->widget();
    if (!w) continue;
    if (w->focusPolicy() & Qt::TabFocus) chain << w;
    for (QWidget* child : w->findChildren<QWidget*>())
      if (child->focusPolicy() & Qt::TabFocus) chain << child;
  }
  // Chaining each pair in turn makes Tab follow the visual order from left to right.
  for (int i = 1; i < chain.size(); ++i) QWidget::setTabOrder(chain[i - 1], chain[i]);
}

void ShellAppBar::setTitle(const QString& title, const QString& logoBase64) {
  title_ = title;
  const qreal dpr = devicePixelRatioF();
  QPixmap logo = circleLogo(logoBase64, kTitleLogoRadius, dpr);
  hasLogo_ = !logo.isNull();
  // The fallback icon has the same 28 px diameter as the logo.
  logo_->setPixmap(hasLogo_ ? logo : garagePixmap(2 * kTitleLogoRadius, dpr));
  elide();
}

void ShellAppBar::elide() {
  const int w = std::max(0, titleLabel_->width());
  // The shown text is elided to the label's current width, while the tooltip keeps the full title.
  titleLabel_->setText(titleLabel_->fontMetrics().elidedText(title_, Qt::ElideRight, w));
  titleLabel_->setToolTip(title_);
}

void ShellAppBar::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Deferred to the next event-loop turn, so the layout has already given titleLabel_ its new
  // width.
  QTimer::singleShot(0, this, [this] { elide(); });
}

void ShellAppBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), colors().bar);
  // A one-pixel outline along the bottom edge separates the bar from the content.
  p.fillRect(QRect(0, height() - 1, width(), 1), colors().outline);
}

// ---- NavRail ----

RailButton::RailButton(const QString& label, const QString& icon, QWidget* parent)
    : QAbstractButton(parent), icon_(icon) {
  markAsTab(this);
  setText(label);
  setCheckable(true);
  setCursor(Qt::PointingHandCursor);
  // No button is focusable by default; setTabStop grants Tab focus to exactly one, which makes the
  // rail a single Tab stop.
  setFocusPolicy(Qt::NoFocus);
  setToolTip(label);
}

QSize RailButton::sizeHint() const {
  QFontMetrics fm(hudFont(hud::kNavLabelSize));
  // The width is the larger of the rail's minimum and the label width plus 16; the height is fixed
  // at 64.
  return {std::max(NavRail::kMinWidth, fm.horizontalAdvance(text()) + 16), 64};
}

void RailButton::enterEvent(QEnterEvent*) {
  hover_ = true;
  update();
}

void RailButton::leaveEvent(QEvent*) {
  hover_ = false;
  update();
}

void RailButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const auto& c = colors();
  const bool on = isChecked();
  // A 56×30 pill is centred horizontally. It is drawn stronger when checked (22% accent) than on
  // hover or focus (10%).
  const QRectF pill(width() / 2.0 - 28, 6, 56, 30);
  if (on || hover_ || hasFocus()) {
    p.setPen(Qt::NoPen);
    p.setBrush(withOpacity(c.accent, on ? 0.22 : 0.10));
    p.drawRoundedRect(pill, 15, 15);
  }
  const QColor fg = on ? c.accent : c.muted;
  const QRectF iconRect(width() / 2.0 - hud::kNavIcon / 2.0, pill.center().y() - hud::kNavIcon / 2.0, hud::kNavIcon,
                        hud::kNavIcon);
  paintIcon(p, iconRect, hudIcon(icon_), fg);
  p.setFont(hudFont(hud::kNavLabelSize, on ? hud::kWeightBold : hud::kWeightMedium));
  p.setPen(on ? c.text : c.muted);
  // The label sits 4 px below the pill and is elided to the button's width minus 4.
  QRectF textRect(2, pill.bottom() + 4, width() - 4, 18);
  p.drawText(textRect, Qt::AlignHCenter | Qt::AlignTop,
             p.fontMetrics().elidedText(text(), Qt::ElideRight, static_cast<int>(textRect.width())));
}

NavRail::NavRail(const QStringList& labels, const QStringList& icons, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("shell.rail"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(this);
  scroll_ = scroll;
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setFocusPolicy(Qt::NoFocus);
  scroll->viewport()->setAutoFillBackground(false);
  auto* inner = new QWidget;
  inner->setAutoFillBackground(false);
  auto* col = new QVBoxLayout(inner);
  col->setContentsMargins(4, 8, 4, 8);
  col->setSpacing(2);
  // The destinations sit near the top (a twentieth of the free space above).
  col->addStretch(1);
  for (int i = 0; i < labels.size(); ++i) {
    auto* b = new RailButton(labels[i], icons.value(i), inner);
    b->setObjectName(QStringLiteral("shell.rail.%1").arg(i));
    connect(b, &QAbstractButton::clicked, this, [this, i] {
      setCurrent(i);
      emit selected(i);
    });
    // The rail watches its buttons' key presses, so the arrow keys, Home, End and Enter work
    // inside the column.
    b->installEventFilter(this);
    col->addWidget(b);
    buttons_.push_back(b);
  }
  col->addStretch(19);
  scroll->setWidget(inner);
  outer->addWidget(scroll);
  int w = kMinWidth;
  for (auto* b : buttons_) w = std::max(w, b->sizeHint().width());
  // The width is the widest button plus the 4 px left and right margins of the column.
  setFixedWidth(w + 8);
  // The first tab starts selected and is the Tab stop.
  setCurrent(0);
}

void NavRail::setCurrent(int index) {
  current_ = index;
  for (size_t i = 0; i < buttons_.size(); ++i) buttons_[i]->setChecked(static_cast<int>(i) == index);
  // Tab comes back to the chosen tab, unless the arrows are at work in the rail.
  bool focusInside = false;
  for (RailButton* b : buttons_) focusInside = focusInside || b->hasFocus();
  // While a button has focus, the Tab stop stays where the arrow keys left it, so a selection made
  // elsewhere does not move focus around in the rail.
  if (!focusInside) setTabStop(index);
}

void NavRail::setTabStop(int index) {
  for (size_t i = 0; i < buttons_.size(); ++i)
    buttons_[i]->setFocusPolicy(static_cast<int>(i) == index ? Qt::TabFocus : Qt::NoFocus);
}

bool NavRail::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
  auto* key = static_cast<QKeyEvent*>(event);
  const auto at = std::find(buttons_.begin(), buttons_.end(), watched);
  // Key presses with Ctrl or Alt pass through, so shortcuts keep working while the rail has focus.
  if (at == buttons_.end() || key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
    return QWidget::eventFilter(watched, event);
  if (isEnter(key)) {
    (*at)->click();
    return true;
  }
  const int to = tabStep(key->key(), static_cast<int>(at - buttons_.begin()), static_cast<int>(buttons_.size()));
  if (to < 0) return QWidget::eventFilter(watched, event);
  RailButton* next = buttons_[static_cast<size_t>(to)];
  // The arrow keys move only focus and the Tab stop, not the selection; scrolling keeps the
  // focused button in view on a short window.
  setTabStop(to);
  next->setFocus(Qt::TabFocusReason);
  scroll_->ensureWidgetVisible(next, 0, 0);
  return true;
}

void NavRail::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), colors().bar);
}

VerticalDivider::VerticalDivider(QWidget* parent) : QWidget(parent) { setFixedWidth(1); }

void VerticalDivider::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), colors().outline);
}

// ---- SideMenu ----

namespace {

class MenuEntry : public QAbstractButton {
 public:
  MenuEntry(const QString& label, const QString& icon, QWidget* parent) : QAbstractButton(parent), icon_(icon) {
    markAsTab(this);
    setText(label);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    // Unlike the rail buttons, every entry takes focus by both click and Tab.
    setFocusPolicy(Qt::StrongFocus);
    setFixedHeight(48);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto& c = colors();
    if (isChecked() || hasFocus()) {
      p.setPen(Qt::NoPen);
      p.setBrush(withOpacity(c.accent, isChecked() ? 0.20 : 0.08));
      // The highlight is a pill inset 8 px from each side, stronger when checked (20%) than when
      // only focused (8%).
      p.drawRoundedRect(QRectF(rect()).adjusted(8, 2, -8, -2), 24, 24);
    }
    const QColor fg = isChecked() ? c.accent : c.text;
    paintIcon(p, QRectF(24, height() / 2.0 - 12, 24, 24), hudIcon(icon_), fg);
    p.setPen(fg);
    p.setFont(hudFont(hud::kBodySize, isChecked() ? hud::kWeightBold : hud::kWeightMedium));
    p.drawText(QRectF(64, 0, width() - 72, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
  }

 private:
  QString icon_;
};

}  // namespace

SideMenu::SideMenu(const QStringList& labels, const QStringList& icons, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("shell.sideMenu"));
  setFocusPolicy(Qt::StrongFocus);
  // The menu starts hidden; only openMenu shows it.
  hide();
  panel_ = new QWidget(this);
  panel_->setObjectName(QStringLiteral("shell.sideMenu.panel"));
  panel_->setAutoFillBackground(true);
  QPalette pal = panel_->palette();
  // The drawer colour is copied into the palette once, at construction.
  pal.setColor(QPalette::Window, colors().drawer);
  panel_->setPalette(pal);
  auto* col = new QVBoxLayout(panel_);
  col->setContentsMargins(0, 24, 0, 12);
  col->setSpacing(2);
  auto* header = new QWidget(panel_);
  auto* hcol = new QVBoxLayout(header);
  hcol->setContentsMargins(20, 0, 20, 16);
  hcol->setSpacing(6);
  logo_ = new QLabel(header);
  logo_->setObjectName(QStringLiteral("shell.sideMenu.logo"));
  hcol->addWidget(logo_);
  title_ = new QLabel(header);
  title_->setObjectName(QStringLiteral("shell.sideMenu.title"));
  title_->setFont(hudFont(hud::kAppBarTitleSize, hud::kWeightBold));
  title_->setWordWrap(true);
  hcol->addWidget(title_);
  tagline_ = new QLabel(header);
  tagline_->setObjectName(QStringLiteral("shell.sideMenu.tagline"));
  applyTextRole(tagline_, TextRole::Small);
  tagline_->setWordWrap(true);
  hcol->addWidget(tagline_);
  col->addWidget(header);
  for (int i = 0; i < labels.size(); ++i) {
    auto* e = new MenuEntry(labels[i], icons.value(i), panel_);
    e->setObjectName(QStringLiteral("shell.sideMenu.%1").arg(i));
    connect(e, &QAbstractButton::clicked, this, [this, i] {
      setCurrent(i);
      closeMenu();
      emit selected(i);
    });
    e->installEventFilter(this);
    col->addWidget(e);
    entries_.push_back(e);
  }
  // The stretch keeps the entries packed under the header.
  col->addStretch(1);
}

void SideMenu::setHeader(const QString& title, const QString& tagline, const QString& logoBase64) {
  const qreal dpr = devicePixelRatioF();
  QPixmap logo = circleLogo(logoBase64, kMenuLogoRadius, dpr);
  hasLogo_ = !logo.isNull();
  logo_->setPixmap(hasLogo_ ? logo : garagePixmap(kMenuGarageIcon, dpr));
  title_->setText(title);
  tagline_->setText(tagline);
  // An empty tagline is hidden, so it leaves no blank row.
  tagline_->setVisible(!tagline.isEmpty());
}

QString SideMenu::headerTitle() const { return title_->text(); }

void SideMenu::setCurrent(int index) {
  for (size_t i = 0; i < entries_.size(); ++i) entries_[i]->setChecked(static_cast<int>(i) == index);
}

void SideMenu::openMenu() {
  // The menu covers the whole parent as an overlay. The panel is as wide as min(304, width − 56):
  // for a 320 px window that is 264 px, leaving 56 px of backdrop that closes the menu when
  // clicked.
  if (parentWidget()) setGeometry(parentWidget()->rect());
  panel_->setGeometry(0, 0, std::min(kSideMenuWidth, width() - 56), height());
  show();
  raise();
  // Taking focus lets Escape reach keyPressEvent.
  setFocus();
}

void SideMenu::closeMenu() { hide(); }

void SideMenu::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // The backdrop is black at 45% opacity and dims the shell behind the panel.
  p.fillRect(rect(), withOpacity(QColor(Qt::black), 0.45));
}

void SideMenu::mousePressEvent(QMouseEvent* event) {
  // Clicks inside the panel are taken by its entries; a click reaching this widget outside the
  // panel closes the menu.
  if (!panel_->geometry().contains(event->position().toPoint())) closeMenu();
}

bool SideMenu::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
  auto* key = static_cast<QKeyEvent*>(event);
  const auto at = std::find(entries_.begin(), entries_.end(), watched);
  if (at == entries_.end() || key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
    return QWidget::eventFilter(watched, event);
  if (isEnter(key)) {
    (*at)->click();
    return true;
  }
  const int to = tabStep(key->key(), static_cast<int>(at - entries_.begin()), static_cast<int>(entries_.size()));
  if (to < 0) return QWidget::eventFilter(watched, event);
  // Every entry is focusable, so only focus moves here and no Tab stop has to be kept.
  entries_[static_cast<size_t>(to)]->setFocus(Qt::TabFocusReason);
  return true;
}

void SideMenu::keyPressEvent(QKeyEvent* event) {
  // Escape closes the menu without changing the selection.
  if (event->key() == Qt::Key_Escape) {
    closeMenu();
    return;
  }
  QWidget::keyPressEvent(event);
}

// ---- PushedPage ----

PushedPage::PushedPage(const QString& title, QWidget* content, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("shell.page"));
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  auto* bar = new QWidget(this);
  bar->setFixedHeight(kBarHeight);
  bar->setAutoFillBackground(true);
  QPalette pal = bar->palette();
  pal.setColor(QPalette::Window, colors().bar);
  bar->setPalette(pal);
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(8, 0, 8, 0);
  auto* back = barButton(QStringLiteral("arrow_back"), t("Back"), QStringLiteral("shell.page.back"), bar);
  connect(back, &QToolButton::clicked, this, &PushedPage::backRequested);
  row->addWidget(back);
  auto* label = new QLabel(title, bar);
  label->setObjectName(QStringLiteral("shell.page.title"));
  applyTextRole(label, TextRole::AppBarTitle);
  row->addWidget(label, 1);
  col->addWidget(bar);
  // The content fills all the space below the bar; adding it to the layout makes it a child of
  // this page.
  col->addWidget(content, 1);
}

void PushedPage::keyPressEvent(QKeyEvent* event) {
  // Escape or Alt+Left only asks to go back; whoever listens to backRequested closes the page.
  if (event->key() == Qt::Key_Escape || (event->key() == Qt::Key_Left && event->modifiers() & Qt::AltModifier)) {
    emit backRequested();
    return;
  }
  QWidget::keyPressEvent(event);
}

// ---- AboutDialog ----

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("shell.about"));
  setWindowTitle(t("About"));
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(24, 24, 24, 16);
  col->setSpacing(12);
  auto* head = new QHBoxLayout;
  auto* icon = new QLabel(this);
  icon->setPixmap(garagePixmap(kAboutIcon, devicePixelRatioF()));
  head->addWidget(icon);
  auto* name = new QLabel(t("Vehicles"), this);
  name->setObjectName(QStringLiteral("shell.about.name"));
  applyTextRole(name, TextRole::TitleLarge);
  head->addWidget(name, 1);
  col->addLayout(head);
  auto* text = new QLabel(t("Vehicle Sales & Service module of TOLVEN, a desktop application built with the Qt toolkit."), this);
  text->setObjectName(QStringLiteral("shell.about.text"));
  text->setWordWrap(true);
  text->setMinimumWidth(360);
  col->addWidget(text);
  // The version text is fixed at build time and selectable, so it can be copied.
  auto* version = new QLabel(t("Version %1").arg(QStringLiteral(MOTORS_VERSION_TEXT)), this);
  version->setObjectName(QStringLiteral("shell.about.version"));
  version->setTextInteractionFlags(Qt::TextSelectableByMouse);
  col->addWidget(version);
  auto* ok = new QPushButton(t("OK"), this);
  // OK only accepts the dialog; the dialog holds no state.
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  row->addWidget(ok);
  col->addLayout(row);
}

}  // namespace motors
