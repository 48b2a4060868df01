#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "app/app_export.h"

namespace motors {

// The one short message of a window, floating above its bottom edge for a few
// seconds. A new message replaces the one shown. Operations report failures here.
class APP_EXPORT MessageBar : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kShowMs = 4000;
  // A window may keep its bottom edge for something of its own (a bottom sheet):
  // this property (an int, in pixels) lifts the bar above it.
  static constexpr const char* kInsetProperty = "messageBarInset";

  // Shows text in the window of context (a form sheet counts as a window).
  static MessageBar* show(QWidget* context, const QString& text, int msecs = kShowMs);
  // The bar currently shown in the window of context, or nullptr.
  static MessageBar* current(QWidget* context);

  QString text() const { return text_; }
  QSize sizeHint() const override;
  void place();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  explicit MessageBar(QWidget* window);
  void setMessage(const QString& text, int msecs);
  void dismiss();

  QString text_;
  QTimer timer_;
  bool closing_ = false;
};

// Shorthand for MessageBar::show.
APP_EXPORT void showMessage(QWidget* context, const QString& text);

}  // namespace motors
