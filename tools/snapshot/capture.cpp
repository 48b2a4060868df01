/*
 * Builds one image of the main window with the windows that lie over it. windowsOver keeps the
 * other visible, non-empty top-level windows, ordered by stackLevel, and captureWindow draws the
 * main window's grab first and then each of theirs in that order, so later ones cover earlier
 * ones.
 */
#include "tools/snapshot/capture.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

#include <algorithm>

namespace motors::snapshot {

namespace {

// Menus lie over dialogs, tool tips over menus; the dialog in front over the others.
int stackLevel(const QWidget* w) {
  switch (w->windowType()) {
    case Qt::ToolTip:
      return 3;
    case Qt::Popup:
      return 2;
    default:
      return w == QApplication::activeModalWidget() ? 1 : 0;
  }
}

}  // namespace

QList<QWidget*> windowsOver(const QWidget& main) {
  QList<QWidget*> over;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w != &main && w->isVisible() && !w->geometry().isEmpty()) over.append(w);
  std::stable_sort(over.begin(), over.end(),
                   [](const QWidget* a, const QWidget* b) { return stackLevel(a) < stackLevel(b); });
  return over;
}

QImage captureWindow(QWidget& main) {
  const qreal dpr = main.devicePixelRatioF();
  QImage image(main.size() * dpr, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(dpr);
  image.fill(Qt::black);
  QPainter painter(&image);
  painter.drawPixmap(QPoint(0, 0), main.grab());
  const QPoint origin = main.geometry().topLeft();
  // Offsets are relative to the main window: a menu at (900, 500) over a main window at (100, 50)
  // is drawn at (800, 450), and anything past the image's edge is cut off.
  for (QWidget* w : windowsOver(main)) painter.drawPixmap(w->geometry().topLeft() - origin, w->grab());
  painter.end();
  return image.convertToFormat(QImage::Format_RGB32);
}

}  // namespace motors::snapshot
