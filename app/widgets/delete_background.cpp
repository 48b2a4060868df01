/*
 * Paints the backdrop for swipe-to-delete: a faint rose fill over the whole widget, with the
 * delete icon in rose, vertically centred and a fixed gap in from the right edge.
 */
#include "app/widgets/delete_background.h"

#include <QPainter>

#include "app/theme/hud_metrics.h"
#include "app/theme/hud_palette.h"
#include "app/theme/icons.h"

namespace motors {

DeleteBackground::DeleteBackground(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("delete-background"));
  // Mouse events pass through to the widgets beneath.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void DeleteBackground::paintEvent(QPaintEvent*) {
  const QColor danger = QColor::fromRgb(hud::prim::kRose);
  QPainter p(this);
  p.fillRect(rect(), withOpacity(danger, 0.15));
  // For example, with width 300, gap 16 and icon 24, x is 260; a height of 56 gives y = 16.
  const QRectF icon(width() - hud::kDeleteEdgeGap - hud::kDeleteIcon, (height() - hud::kDeleteIcon) / 2.0,
                    hud::kDeleteIcon, hud::kDeleteIcon);
  paintIcon(p, icon, hudIcon(QStringLiteral("delete")), danger);
}

DeleteBackground* deleteBackground(QWidget* parent) { return new DeleteBackground(parent); }

}  // namespace motors
