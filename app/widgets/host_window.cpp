/*
 * Finds the top-level window that really shows a widget, following each graphics proxy out through
 * the first view of its scene until the window is not embedded.
 */
#include "app/widgets/host_window.h"

#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QWidget>

namespace motors {

QWidget* hostWindow(QWidget* widget) {
  if (!widget) return nullptr;
  QWidget* window = widget->window();
  while (QGraphicsProxyWidget* proxy = window->graphicsProxyWidget()) {
    QGraphicsScene* scene = proxy->scene();
    if (!scene || scene->views().isEmpty()) break;
    window = scene->views().constFirst()->window();
  }
  return window;
}

}  // namespace motors
