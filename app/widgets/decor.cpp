/*
 * Paints the small decorations of the cards. GlowIcon, IconTile and AccentBar each create a
 * GlowUnderlay, handing it a callback that paints their glow for a rect and the glow's reach
 * rounded up to whole pixels. Each widget then paints its own face in paintEvent. ElidedLabel
 * keeps the full text apart from what QLabel displays. It refits that text through fit() whenever
 * its width, font, text or line limit changes, and shows the full text as the tool tip only while
 * the display is cut.
 */
#include "app/widgets/decor.h"

#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

#include "app/theme/glow_underlay.h"
#include "app/theme/hud_metrics.h"
#include "app/theme/icons.h"

namespace motors {

namespace {

int reachOf(const std::vector<HudShadow>& shadows) {
  // Rounds up. For example, a reach of 12.3 becomes 13, so the last partial pixel of glow is still
  // covered.
  return static_cast<int>(std::ceil(shadowReach(shadows)));
}

}  // namespace

GlowIcon::GlowIcon(const QIcon& icon, int size, const QColor& colour, std::optional<HudShadow> glow,
                   QWidget* parent)
    : QWidget(parent), icon_(icon), size_(size), colour_(colour), glow_(glow) {
  setFixedSize(size, size);
  if (glow_) {
    underlay_ = new GlowUnderlay(this, [this](QPainter& p, const QRectF& rect) {
      // The blurred glow is computed on the first underlay paint and reused on every later one.
      if (glowCache_.isNull()) {
        const qreal dpr = devicePixelRatioF();
        // Only the icon's shape matters here; the glow's colour goes to blurredMask separately.
        QImage mask = tintedIcon(icon_, size_, Qt::black, dpr).toImage();
        mask.setDevicePixelRatio(dpr);
        glowCache_ = blurredMask(mask, glow_->blur, glow_->color, &glowMargin_);
      }
      // blurredMask reports the margin the blur added around the mask, so shifting back by it
      // centres the glow on the icon.
      p.drawImage(rect.topLeft() - QPointF(glowMargin_, glowMargin_), glowCache_);
    });
    underlay_->setReach(reachOf({*glow_}));
  }
}

// The QPointer is null if the underlay is already gone, and deleting null does nothing.
GlowIcon::~GlowIcon() { delete underlay_.data(); }

void GlowIcon::paintEvent(QPaintEvent*) {
  QPainter p(this);
  paintIcon(p, QRectF(0, 0, size_, size_), icon_, colour_);
}

IconTile::IconTile(const QIcon& icon, const QColor& accent, QWidget* parent)
    : QWidget(parent), icon_(icon), accent_(accent) {
  // Inside the constructor this call resolves to IconTile's own sizeHint: the icon plus the
  // padding on both sides.
  setFixedSize(sizeHint());
  underlay_ = new GlowUnderlay(this, [this](QPainter& p, const QRectF& rect) {
    // The callback reads accent_ on each paint, so a new accent reaches the glow once setAccent()
    // updates the underlay.
    paintShadows(p, rect, hud::kIconTileRadius, neonGlow(accent_, 0.45));
  });
  underlay_->setReach(reachOf(neonGlow(accent_, 0.45)));
}

IconTile::~IconTile() { delete underlay_.data(); }

QSize IconTile::sizeHint() const {
  return QSize(hud::kSmallIcon + 2 * hud::kStatTilePadding, hud::kSmallIcon + 2 * hud::kStatTilePadding);
}

void IconTile::setAccent(const QColor& accent) {
  accent_ = accent;
  update();
  if (underlay_) underlay_->update();
}

void IconTile::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(withOpacity(accent_, 0.45), 1));
  p.setBrush(withOpacity(accent_, 0.14));
  // The half-pixel inset puts the 1-pixel pen on pixel centres, keeping the border sharp and
  // inside the widget.
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), hud::kIconTileRadius,
                    hud::kIconTileRadius);
  // Offsetting by the padding centres the icon, because the tile is exactly the icon plus twice
  // the padding.
  paintIcon(p, QRectF(hud::kStatTilePadding, hud::kStatTilePadding, hud::kSmallIcon, hud::kSmallIcon), icon_,
            accent_);
}

AccentBar::AccentBar(QWidget* parent) : QWidget(parent) {
  setFixedSize(sizeHint());
  // The top colour and the glow stay electric blue in every theme. Only the gradient's bottom
  // colour comes from the theme, which is why the bar repaints on a theme change.
  const QColor accent = QColor::fromRgb(hud::prim::kElectricBlue);
  underlay_ = new GlowUnderlay(this, [accent](QPainter& p, const QRectF& rect) {
    paintShadows(p, rect, hud::kAccentBarRadius, neonGlow(accent, 0.5));
  });
  underlay_->setReach(reachOf(neonGlow(accent, 0.5)));
  // qOverload<> picks the update() that takes no arguments.
  connect(&hudThemeNotifier(), &HudThemeNotifier::changed, this, qOverload<>(&QWidget::update));
}

AccentBar::~AccentBar() { delete underlay_.data(); }

QSize AccentBar::sizeHint() const { return QSize(hud::kAccentBarWidth, hud::kAccentBarHeight); }

void AccentBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient g(0, 0, 0, height());
  g.setColorAt(0, QColor::fromRgb(hud::prim::kElectricBlue));
  g.setColorAt(1, currentHudTheme().colors.secondary);
  p.setPen(Qt::NoPen);
  p.setBrush(g);
  p.drawRoundedRect(QRectF(rect()), hud::kAccentBarRadius, hud::kAccentBarRadius);
}

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent) : QLabel(parent), full_(text) {
  // With the Ignored width policy, layouts can shrink the label below its text, which is then
  // elided instead of widening the row.
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  // Plain text keeps QLabel from reading angle brackets in the text as rich text.
  setTextFormat(Qt::PlainText);
  setToolTip({});
  elide();
}

void ElidedLabel::setFullText(const QString& text) {
  full_ = text;
  elide();
  updateGeometry();
}

void ElidedLabel::setMaxLines(int lines) {
  // Clamped to at least one line; for example, 0 or -3 become 1.
  maxLines_ = std::max(1, lines);
  QSizePolicy policy = sizePolicy();
  // Height-for-width is switched on only for more than one line, matching hasHeightForWidth().
  policy.setHeightForWidth(maxLines_ > 1);
  setSizePolicy(policy);
  elide();
  updateGeometry();
}

// A minimum width of zero lets the label shrink all the way; elide() cuts the text to whatever
// width it gets.
QSize ElidedLabel::minimumSizeHint() const { return QSize(0, QLabel::minimumSizeHint().height()); }

QSize ElidedLabel::sizeHint() const {
  return QSize(fontMetrics().horizontalAdvance(full_) + 1, fontMetrics().height());
}

int ElidedLabel::heightForWidth(int width) const {
  bool cut = false;
  const int lines = static_cast<int>(fit(width, &cut).size());
  // The leading after the last line is dropped. For example, three lines at line spacing 18 with
  // leading 2 give 18 × 3 − 2 = 52.
  return fontMetrics().lineSpacing() * std::max(1, lines) - fontMetrics().leading();
}

QStringList ElidedLabel::fit(int width, bool* cut) const {
  const QFontMetrics fm = fontMetrics();
  // A negative width is treated as zero.
  width = std::max(0, width);
  *cut = false;
  // Single-line mode, or text that already fits on one line, skips wrapping and just elides that
  // one line.
  if (maxLines_ <= 1 || fm.horizontalAdvance(full_) <= width) {
    const QString one = fm.elidedText(full_, Qt::ElideRight, width);
    *cut = one != full_;
    return {one};
  }
  QTextLayout layout(full_, font());
  QTextOption option;
  option.setWrapMode(QTextOption::WordWrap);
  layout.setTextOption(option);
  QStringList lines;
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(width);
    if (lines.size() == maxLines_ - 1) {
      // The last line room: the rest of the text, cut with an ellipsis if it is longer.
      const QString rest = full_.mid(line.textStart());
      const QString shown = fm.elidedText(rest, Qt::ElideRight, width);
      *cut = shown != rest;
      lines.append(shown);
      break;
    }
    // Trimming drops the space left at the wrap point.
    const QString part = full_.mid(line.textStart(), line.textLength()).trimmed();
    // A word longer than the line does not wrap; it is cut instead.
    const QString shown = fm.elidedText(part, Qt::ElideRight, width);
    // cut is only ever raised here, never lowered, so one cut line marks the whole label as cut.
    if (shown != part) *cut = true;
    lines.append(shown);
  }
  layout.endLayout();
  return lines;
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  // The width has changed, so the text is refitted to it.
  elide();
}

void ElidedLabel::changeEvent(QEvent* event) {
  QLabel::changeEvent(event);
  // New font metrics change both the fit and the size hints, so the text is refitted and the
  // layout is told.
  if (event->type() == QEvent::FontChange) {
    elide();
    updateGeometry();
  }
}

void ElidedLabel::elide() {
  bool cut = false;
  const QString shown = fit(width(), &cut).join(QLatin1Char('\n'));
  // setText runs only when the shown text changes, which avoids needless relayout and repaint.
  if (shown != text()) setText(shown);
  // The tool tip changes when the cut state flips, or when the full text changed while cut. For
  // example, setFullText on a label that stays cut still refreshes the tool tip.
  if (cut != cut_ || (cut && toolTip() != full_)) {
    cut_ = cut;
    setToolTip(cut ? full_ : QString());
  }
}

}  // namespace motors
