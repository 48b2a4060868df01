#include "app/widgets/delete_background.h"

#include <QPainter>

#include "app/theme/hud_palette.h"
#include "app/theme/icons.h"

namespace motors {

namespace {
constexpr int kIconSize = 24;
constexpr int kEdgeGap = 16;
}  // namespace

DeleteBackground::DeleteBackground(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("delete-background"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void DeleteBackground::paintEvent(QPaintEvent*) {
  const QColor danger = QColor::fromRgb(hud::prim::kRose);
  QPainter p(this);
  p.fillRect(rect(), withOpacity(danger, 0.15));
  const QRectF icon(width() - kEdgeGap - kIconSize, (height() - kIconSize) / 2.0, kIconSize, kIconSize);
  paintIcon(p, icon, hudIcon(QStringLiteral("delete")), danger);
}

DeleteBackground* deleteBackground(QWidget* parent) { return new DeleteBackground(parent); }

}  // namespace motors
