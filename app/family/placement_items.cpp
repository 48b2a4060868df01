/*
 * Builds the widgets of one placement item from its JSON. PlaceItem reads "type" and fills a
 * column with one of the following: labels, a PictureView, a video PlaceButton, a CountdownLabel,
 * a wrapping row of buttons, a scrolling strip of CardTiles or a quote. It ends the row with a
 * CloseButton that hands the item's id to veskPlaces().close. Pictures for PictureView and
 * CardTile are asked of veskPlaces().picture and come back later through callbacks that store the
 * image and repaint. When "bg1" is a colour, the item paints its own gradient and passes its text
 * colour to labels, ghost buttons, cards and the close button. Return and Enter click each
 * focusable control.
 */
#include "app/family/placement_items.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "app/family/family_context.h"
#include "app/family/placements.h"
#include "app/i18n/i18n.h"
#include "app/theme/hud_metrics.h"
#include "app/theme/hud_theme.h"
#include "app/theme/icons.h"
#include "app/widgets/fitted_lines.h"
#include "app/widgets/flow_layout.h"

namespace motors::places {

namespace {

// Return on the main keyboard and Enter on the keypad both count. Space is not checked here; the
// button handlers pass it to their Qt base class, which already clicks on Space.
bool isActivateKey(const QKeyEvent* event) {
  return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

// Read at paint time rather than stored, so a theme change shows on the next repaint without
// rebuilding the widget.
QColor themeText() { return currentHudTheme().colors.text; }

QString css(const QColor& c) { return c.name(QColor::HexRgb); }

// Draws the lines from top; returns the height used.
qreal drawLines(QPainter& p, const QStringList& lines, const QFont& font, qreal x, qreal top, qreal width) {
  p.setFont(font);
  const QFontMetricsF fm(font);
  // Each line takes exactly one font height and is never wrapped, so the height returned is the
  // line count times that height. For example, two lines at 18 px return 36, and an empty list
  // returns 0 after only setting the font.
  qreal y = top;
  for (const QString& line : lines) {
    p.drawText(QRectF(x, y, width, fm.height()), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, line);
    y += fm.height();
  }
  return y - top;
}

// The part of an image that covers a target of the given size, cut from its centre.
QRectF coverSource(const QSize& image, const QSizeF& target) {
  // An empty image or target gives an empty rectangle; this also keeps the divisions below away
  // from a zero width or height.
  if (image.isEmpty() || target.isEmpty()) return {};
  // The larger ratio makes the cut part fill both sides of the target. For example, a 400×200
  // image and a 100×100 target give scale max(0.25, 0.5) = 0.5. The part is then 200×200, and
  // centring it gives the rectangle at (100, 0) of size 200×200.
  const qreal scale = std::max(target.width() / image.width(), target.height() / image.height());
  const QSizeF part(target.width() / scale, target.height() / scale);
  return QRectF(QPointF((image.width() - part.width()) / 2, (image.height() - part.height()) / 2), part);
}

QString buttonSheet(bool light, bool ghost, const std::optional<QColor>& textColour) {
  using namespace hud::prim;
  // Only the solid variant on a host background gets this sheet; its colours come from the fixed
  // primaries, not from the theme or the host.
  if (light && !ghost) {
    // White with dark text reads on any gradient the host may send.
    return QStringLiteral(
               "QPushButton { background: %1; color: %2; }"
               "QPushButton:hover { background: %3; }"
               "QPushButton:pressed { background: %4; }"
               "QPushButton:disabled { background: %4; color: %5; }")
        .arg(css(QColor::fromRgb(kWhite)), css(QColor::fromRgb(kInkBlue)), css(QColor::fromRgb(kDayHigh)),
             css(QColor::fromRgb(kDayLine)), css(QColor::fromRgb(kSlate)));
  }
  // A ghost button gets its own colours only when a text colour is given. makeButton passes one
  // only for buttons on a host background, so a ghost button on the plain theme keeps the theme's
  // outlined style through its "hudVariant" property.
  if (ghost && textColour) {
    return QStringLiteral(
               "QPushButton { background: transparent; color: %1; border: 1px solid %1; }"
               "QPushButton:disabled { color: %2; border-color: %2; }")
        .arg(css(*textColour), css(withOpacity(*textColour, 0.5)));
  }
  // An empty sheet tells makeButton to set none, leaving the button on the application's themed
  // style.
  return {};
}

}  // namespace

// ---- buttons ----

void PlaceButton::keyPressEvent(QKeyEvent* event) {
  // A button without a url is disabled, so it falls through here. Every other key, Space and focus
  // movement included, keeps the QPushButton behaviour.
  if (isActivateKey(event) && isEnabled()) {
    click();
    return;
  }
  QPushButton::keyPressEvent(event);
}

// An absent colour is resolved to the theme's text colour on every paint, not fixed at
// construction.
CloseButton::CloseButton(std::optional<QColor> colour, QWidget* parent)
    : QAbstractButton(parent), colour_(std::move(colour)) {
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  setToolTip(t("Close"));
  setAccessibleName(t("Close"));
  setFixedSize(kCloseButton, kCloseButton);
}

QSize CloseButton::sizeHint() const { return {kCloseButton, kCloseButton}; }

void CloseButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor colour = colour_.value_or(themeText());
  // Focus and hover both draw a disc inset by 2 px. Focus uses 22 % opacity and hover 12 %, so the
  // keyboard position stays visible while the mouse is elsewhere.
  if (hasFocus() || underMouse()) {
    p.setPen(Qt::NoPen);
    p.setBrush(withOpacity(colour, hasFocus() ? 0.22 : 0.12));
    p.drawEllipse(QRectF(rect()).adjusted(2, 2, -2, -2));
  }
  // Centres the icon in the square. It is inset by half the difference between button and icon
  // size on each side.
  const qreal at = (kCloseButton - kCloseIcon) / 2.0;
  paintIcon(p, QRectF(at, at, kCloseIcon, kCloseIcon), hudIcon(QStringLiteral("close")), colour);
}

void CloseButton::keyPressEvent(QKeyEvent* event) {
  // Unlike PlaceButton, there is no enabled check here; the close button is never disabled in this
  // file.
  if (isActivateKey(event)) {
    click();
    return;
  }
  QAbstractButton::keyPressEvent(event);
}

// ---- picture ----

PictureView::PictureView(const QString& src, const QString& alt, const QString& link, bool compact,
                         QWidget* parent)
    : QAbstractButton(parent), compact_(compact) {
  // Without alt text the picture is announced by a generic translated name, so screen readers
  // never meet an empty name.
  setAccessibleName(alt.isEmpty() ? t("Picture") : alt);
  // A compact picture has a fixed height, taken from kCompactPictureHeight in heightForWidth and
  // sizeHint. A full-size one lets its height follow the width.
  QSizePolicy policy(QSizePolicy::Expanding, compact ? QSizePolicy::Fixed : QSizePolicy::Preferred);
  policy.setHeightForWidth(!compact);  // full size: as tall as the width asks
  setSizePolicy(policy);
  // Without a link the picture neither takes focus nor catches the mouse, so clicks go to the
  // widgets beneath it.
  if (link.isEmpty()) {
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
  } else {
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setToolTip(alt);
    connect(this, &QAbstractButton::clicked, this, [link] { VeskPlaces::open(link); });
  }
  // Hidden until the image arrives, so the layout reserves no space for a picture that may never
  // load.
  hide();
  veskPlaces().picture(QUrl(src), this, [this](const QImage& image) { take(image); });
}

void PictureView::take(const QImage& image) {
  if (image.isNull()) {
    hide();  // a picture that cannot be had leaves no gap
    return;
  }
  // After storing the image, updateGeometry makes the layout ask sizeHint and heightForWidth
  // again, because both return zero while no image is held.
  image_ = image;
  show();
  updateGeometry();
  update();
}

int PictureView::heightForWidth(int width) const {
  if (image_.isNull()) return 0;
  if (compact_) return kCompactPictureHeight;
  // Keeps the image's aspect ratio. For example, an 800×400 image at width 300 needs ceil(300 ×
  // 400 / 800) = 150. max(1, …) avoids dividing by a zero width.
  return static_cast<int>(std::ceil(width * double(image_.height()) / std::max(1, image_.width())));
}

QSize PictureView::sizeHint() const {
  if (image_.isNull()) return {0, 0};
  if (compact_)
    return {kCompactPictureHeight * image_.width() / std::max(1, image_.height()), kCompactPictureHeight};
  return image_.size();
}

void PictureView::paintEvent(QPaintEvent*) {
  if (image_.isNull()) return;
  QPainter p(this);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  // The image is scaled to fit inside the widget without distortion. It is drawn at the left edge
  // and centred vertically, and the focus frame outlines only the drawn image.
  const QSize fitted = image_.size().scaled(size(), Qt::KeepAspectRatio);
  const QRect target(QPoint(0, (height() - fitted.height()) / 2), fitted);
  p.drawImage(target, image_);
  if (hasFocus()) {
    p.setPen(QPen(currentHudTheme().colors.primary, 2));
    p.drawRect(QRectF(target).adjusted(1, 1, -1, -1));
  }
}

void PictureView::keyPressEvent(QKeyEvent* event) {
  // Only a picture with a link takes focus, so an unlinked picture never clicks from the keyboard.
  if (isActivateKey(event) && focusPolicy() != Qt::NoFocus) {
    click();
    return;
  }
  QAbstractButton::keyPressEvent(event);
}

// ---- countdown ----

CountdownLabel::CountdownLabel(QString until, QString after, QWidget* parent)
    : QLabel(parent), until_(std::move(until)), after_(std::move(after)), timer_(this) {
  setTextFormat(Qt::PlainText);
  setWordWrap(true);
  setFont(hudFont(kCountdownSize, hud::kWeightHeavy));
  timer_.setInterval(kCountdownTickMs);
  connect(&timer_, &QTimer::timeout, this, &CountdownLabel::recompute);
  // Computes the text at once, so the label has its correct size before it is first shown or
  // ticks.
  recompute();
}

void CountdownLabel::recompute() { setText(countdownText(until_, after_, familyNowMs())); }

void CountdownLabel::showEvent(QShowEvent* event) {
  QLabel::showEvent(event);
  // Refreshes on show, so a countdown that was hidden does not show stale text until the next
  // tick; the timer runs only while the label is shown.
  recompute();
  timer_.start();
}

void CountdownLabel::hideEvent(QHideEvent* event) {
  // Nothing ticks for a countdown nobody sees.
  timer_.stop();
  QLabel::hideEvent(event);
}

// ---- cards ----

CardTile::CardTile(const QJsonObject& card, std::optional<QColor> textColour, bool onBackground, int height,
                   QWidget* parent)
    : QAbstractButton(parent),
      img_(placeText(card, QStringLiteral("img"), false)),
      icon_(placeText(card, QStringLiteral("icon"), false)),
      title_(placeText(card, QStringLiteral("title"), false)),
      text_(placeText(card, QStringLiteral("text"), false)),
      url_(placeText(card, QStringLiteral("url"), false)),
      textColour_(std::move(textColour)),
      onBackground_(onBackground) {
  // Every tile in a strip gets the fixed card width and the height the item worked out, so the row
  // lines up.
  setFixedSize(kCardWidth, height);
  // Spoken by what it shows: its title, else its text, else its icon or picture.
  QString spoken = !title_.trimmed().isEmpty() ? title_ : text_.trimmed();
  if (spoken.isEmpty()) spoken = !img_.isEmpty() ? t("Picture") : icon_.trimmed();
  setAccessibleName(spoken);
  // Only a card with a non-blank url takes focus and opens something when clicked.
  if (url_.trimmed().isEmpty()) {
    setFocusPolicy(Qt::NoFocus);
  } else {
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    connect(this, &QAbstractButton::clicked, this, [this] { VeskPlaces::open(url_); });
  }
  // The request is made only when "img" is set. Until the picture comes, the tile paints its icon
  // and title; the text is never drawn for such a card, as the check further down shows.
  if (!img_.isEmpty()) {
    veskPlaces().picture(QUrl(img_.trimmed()), this, [this](const QImage& image) {
      picture_ = image;
      update();
    });
  }
}

void CardTile::paintEvent(QPaintEvent*) {
  const HudPalette& pal = currentHudTheme().colors;
  QPainter p(this);
  p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
  // Insetting by half a pixel keeps the 1 px border on whole pixels and inside the widget.
  const QRectF body = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  // Border choice: focus draws a 2 px primary line; on a host background it uses the text colour
  // at 30 %; otherwise the theme outline at 1 px.
  p.setPen(QPen(hasFocus() ? pal.primary : (onBackground_ ? withOpacity(textColour_.value_or(pal.text), 0.3)
                                                          : pal.outline),
                hasFocus() ? 2 : 1));
  p.setBrush(onBackground_ ? withOpacity(QColor::fromRgb(hud::prim::kWhite), 0.16) : pal.surfaceHighest);
  p.drawRoundedRect(body, kCardRadius, kCardRadius);

  const QColor ink = textColour_.value_or(pal.text);
  const qreal inner = width() - 2 * kCardPad;
  const QFont titleFont = hudFont(hud::kBodySize, hud::kWeightBold);
  const QFont textFont = hudFont(hud::kSmallSize);
  const QStringList titleLines = fittedLines(title_, titleFont, inner, 2);
  // The title's height is its line count times the font height. For example, two lines at 20 px
  // take 40 px.
  const qreal titleHeight = titleLines.size() * QFontMetricsF(titleFont).height();
  p.setPen(ink);
  qreal y = kCardPad;
  if (!picture_.isNull()) {
    // The picture takes what the title leaves.
    const qreal pictureHeight = height() - 2 * kCardPad - titleHeight - (titleLines.isEmpty() ? 0 : kGap);
    if (pictureHeight > 0) {
      const QRectF target(kCardPad, y, inner, pictureHeight);
      QPainterPath clip;
      // The clip radius is 4 px smaller than the card's, so the cropped picture sits inside the
      // rounded border; coverSource fills it without distortion.
      clip.addRoundedRect(target, kCardRadius - 4, kCardRadius - 4);
      p.save();
      p.setClipPath(clip);
      p.drawImage(target, picture_, coverSource(picture_.size(), target.size()));
      p.restore();
      y += pictureHeight + kGap;
    }
    drawLines(p, titleLines, titleFont, kCardPad, y, inner);
    // A card whose picture has loaded shows only picture and title, never its icon or text.
    return;
  }
  p.save();
  // Clips half a padding above the bottom edge, so lines that overflow the tile stop short of the
  // border.
  p.setClipRect(QRectF(0, 0, width(), height() - kCardPad / 2.0));
  if (!icon_.isEmpty()) {
    y += drawLines(p, {icon_}, hudFont(kCardIconSize), kCardPad, y, inner) + kGap;
  }
  if (!titleLines.isEmpty()) y += drawLines(p, titleLines, titleFont, kCardPad, y, inner) + kGap / 2.0;
  // The text is drawn only for cards without "img", even while their picture has not arrived or if
  // it never does.
  if (img_.isEmpty()) drawLines(p, fittedLines(text_, textFont, inner, 3), textFont, kCardPad, y, inner);
  p.restore();
}

void CardTile::keyPressEvent(QKeyEvent* event) {
  if (isActivateKey(event) && focusPolicy() != Qt::NoFocus) {
    click();
    return;
  }
  QAbstractButton::keyPressEvent(event);
}

// ---- flow layout ----

// ---- the item ----

PlaceItem::PlaceItem(const QJsonObject& item, bool compact, QWidget* parent) : QWidget(parent) {
  id_ = placeText(item, QStringLiteral("id"));
  setObjectName(QStringLiteral("vesk-place-") + id_);
  setAttribute(Qt::WA_StyledBackground, false);
  bg1_ = placeHex(placeText(item, QStringLiteral("bg1")));
  // Host colours apply only when "bg1" parses. A missing "bg2" repeats bg1, giving a solid fill,
  // and a missing "color" gives white text.
  if (bg1_) {
    bg2_ = placeHex(placeText(item, QStringLiteral("bg2"))).value_or(*bg1_);
    textColour_ = placeHex(placeText(item, QStringLiteral("color"))).value_or(QColor::fromRgb(hud::prim::kWhite));
    // The host's colours win over the theme's for every text of the item.
    setStyleSheet(QStringLiteral("QLabel { color: %1; background: transparent; }").arg(css(*textColour_)));
  }

  auto* row = new QHBoxLayout(this);
  // A compact item has equal top and bottom padding; a full one has its own top and bottom values.
  row->setContentsMargins(kItemPadLeft, compact ? kCompactPadV : kFullPadTop, kItemPadRight,
                          compact ? kCompactPadV : kFullPadBottom);
  row->setSpacing(kGap);
  auto* column = new QVBoxLayout;
  column->setContentsMargins(0, 0, 0, kGap);  // every element is followed by the gap, the last one too
  column->setSpacing(kGap);
  // The content column takes all spare width, leaving the close button only its own width at the
  // right.
  row->addLayout(column, 1);

  const QString type = placeText(item, QStringLiteral("type"));
  const QString title = placeText(item, QStringLiteral("title"));
  const QString text = placeText(item, QStringLiteral("text"));
  const QFont heading = hudFont(hud::kTitleMediumSize, hud::kWeightBold);
  const QFont small = hudFont(hud::kSmallSize);
  const QJsonArray list = item.value(QStringLiteral("items")).toArray();

  // Each branch builds one type; any type not named below falls to the last branch, which shows
  // title, text and main button.
  if (type == QLatin1String("image")) {
    const QString src = placeText(item, QStringLiteral("src"));
    if (!src.isEmpty()) {
      column->addWidget(new PictureView(src, placeText(item, QStringLiteral("alt")),
                                        placeText(item, QStringLiteral("link")), compact, this));
    }
    const QString caption = placeText(item, QStringLiteral("caption"));
    if (!caption.isEmpty()) addLabel(column, caption, small);
  } else if (type == QLatin1String("video")) {
    const QString url = placeText(item, QStringLiteral("url"));
    // Without a title the button shows only a play glyph, so an accessible name is set below for
    // screen readers.
    QPushButton* play = makeButton(title.isEmpty() ? QStringLiteral("\u25B6") : title, url, false, hasBackground());
    play->setObjectName(QStringLiteral("vesk-place-video-") + id_);
    play->setIcon(hudIcon(QStringLiteral("play_arrow")));
    if (title.isEmpty()) play->setAccessibleName(t("Play video"));
    // The solid button on a host background is white, so the play icon is replaced by a copy
    // tinted with the same dark ink the sheet uses.
    if (hasBackground()) {
      // The themed icon follows the theme's text colour; on white it must be dark.
      QIcon dark;
      dark.addPixmap(tintedIcon(hudIcon(QStringLiteral("play_arrow")), hud::kSmallIcon,
                                QColor::fromRgb(hud::prim::kInkBlue), devicePixelRatioF()));
      play->setIcon(dark);
    }
    auto* line = new QHBoxLayout;
    line->addWidget(play);
    line->addStretch(1);
    column->addLayout(line);
  } else if (type == QLatin1String("countdown")) {
    if (!title.isEmpty()) addLabel(column, title, heading);
    auto* countdown = new CountdownLabel(placeText(item, QStringLiteral("until")),
                                         placeText(item, QStringLiteral("after")), this);
    countdown->setObjectName(QStringLiteral("vesk-place-countdown-") + id_);
    column->addWidget(countdown);
    addMainButton(column, item);
  } else if (type == QLatin1String("buttons")) {
    auto* holder = new QWidget(this);
    auto* flow = new FlowLayout(holder, hud::kGridGap / 2 + 2);
    // Entries that are not objects or have no label are skipped; "kind": "ghost" makes an outlined
    // button. The flow layout wraps them onto new lines as width runs out.
    for (const QJsonValue& value : list) {
      if (!value.isObject()) continue;
      const QJsonObject b = value.toObject();
      const QString label = placeText(b, QStringLiteral("label"));
      if (label.isEmpty()) continue;
      const bool ghost = placeText(b, QStringLiteral("kind")) == QLatin1String("ghost");
      flow->addWidget(makeButton(label, placeText(b, QStringLiteral("url")), ghost, hasBackground()));
    }
    column->addWidget(holder);
  } else if (type == QLatin1String("cards") || type == QLatin1String("slider")) {
    if (!title.isEmpty()) addLabel(column, title, heading);
    const int rowHeight = compact ? kCompactCardsHeight : kFullCardsHeight;
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("vesk-place-cards-") + id_);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setFixedHeight(rowHeight);
    scroll->setFocusPolicy(Qt::NoFocus);  // the cards take the keyboard themselves
    auto* strip = new QWidget;
    auto* cards = new QHBoxLayout(strip);
    cards->setContentsMargins(0, 0, 0, 0);
    cards->setSpacing(kCardGap);
    // Room under the cards for the scroll bar.
    const int cardHeight = rowHeight - scroll->horizontalScrollBar()->sizeHint().height() - 2;
    for (const QJsonValue& value : list) {
      if (!value.isObject()) continue;
      cards->addWidget(new CardTile(value.toObject(), textColour_, hasBackground(), cardHeight, strip));
    }
    // The stretch keeps a short row of cards at the left instead of spreading them out.
    cards->addStretch(1);
    scroll->setWidget(strip);
    scroll->setWidgetResizable(true);
    column->addWidget(scroll);
  } else if (type == QLatin1String("quote")) {
    QFont italic = hudFont(hud::kTitleMediumSize, hud::kWeightSemiBold);
    italic.setItalic(true);
    // The text is always wrapped in typographic quotes, even when empty; the author follows on its
    // own line after a dash.
    addLabel(column, QStringLiteral("\u201C") + text + QStringLiteral("\u201D"), italic);
    const QString by = placeText(item, QStringLiteral("by"));
    if (!by.isEmpty()) addLabel(column, QStringLiteral("\u2014 ") + by, small);
  } else {
    if (!title.isEmpty()) addLabel(column, title, heading);
    if (!text.isEmpty()) addLabel(column, text, hudFont(hud::kBodySize));
    addMainButton(column, item);
  }

  auto* close = new CloseButton(textColour_, this);
  close->setObjectName(QStringLiteral("vesk-place-close-") + id_);
  // The lambda copies the id string instead of reading the widget, so it does not depend on this
  // widget's members.
  const QString id = id_;
  connect(close, &QAbstractButton::clicked, this, [id] { veskPlaces().close(id); });
  // Top-aligned, so the close button stays in the corner however tall the content grows.
  row->addWidget(close, 0, Qt::AlignTop);
}

QLabel* PlaceItem::addLabel(QVBoxLayout* column, const QString& text, const QFont& font) {
  auto* label = new QLabel(this);
  // The host's texts are shown as they are: never read as markup.
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setFont(font);
  label->setText(text);
  column->addWidget(label);
  return label;
}

void PlaceItem::addMainButton(QVBoxLayout* column, const QJsonObject& item) {
  const QString label = placeText(item, QStringLiteral("label"));
  // Without a label there is no main button. With a label but no url, makeButton adds it disabled.
  if (label.isEmpty()) return;
  QPushButton* button = makeButton(label, placeText(item, QStringLiteral("url")), false, hasBackground());
  auto* line = new QHBoxLayout;
  line->addWidget(button);
  line->addStretch(1);
  column->addLayout(line);
}

QPushButton* PlaceItem::makeButton(const QString& label, const QString& url, bool ghost, bool light) {
  auto* button = new PlaceButton(label, this);
  button->setFocusPolicy(Qt::StrongFocus);
  button->setCursor(Qt::PointingHandCursor);
  // The "hudVariant" property lets the application style sheet draw the outlined look when no
  // sheet of the host's colours is set.
  if (ghost) button->setProperty("hudVariant", QStringLiteral("outlined"));
  const QString sheet = buttonSheet(light, ghost, light ? textColour_ : std::nullopt);
  if (!sheet.isEmpty()) button->setStyleSheet(sheet);
  if (url.isEmpty()) {
    button->setEnabled(false);
  } else {
    // The connection's context is the button, so it ends when the button is destroyed; the url is
    // copied into the lambda.
    connect(button, &QPushButton::clicked, button, [url] { VeskPlaces::open(url); });
  }
  return button;
}

void PlaceItem::paintEvent(QPaintEvent*) {
  // Without host colours the item paints nothing, and whatever lies behind it shows through.
  if (!bg1_) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The gradient runs left to right across the full width, from bg1 to bg2.
  QLinearGradient gradient(QPointF(0, 0), QPointF(width(), 0));
  gradient.setColorAt(0, *bg1_);
  gradient.setColorAt(1, *bg2_);
  p.setPen(Qt::NoPen);
  p.setBrush(gradient);
  // A radius above zero rounds the corners; otherwise the gradient fills the whole rectangle.
  if (radius_ > 0)
    p.drawRoundedRect(QRectF(rect()), radius_, radius_);
  else
    p.fillRect(rect(), gradient);
}

}  // namespace motors::places
