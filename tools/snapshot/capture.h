#pragma once

#include <QImage>
#include <QList>

class QWidget;

namespace motors::snapshot {

// The visible top-level windows other than the main one that lie over it:
// dialogs first, then menus and tool tips, in the order they stack.
QList<QWidget*> windowsOver(const QWidget& main);

// The main window with every open dialog and menu drawn over it at its place,
// cut to the main window's rectangle.
QImage captureWindow(QWidget& main);

}  // namespace motors::snapshot
