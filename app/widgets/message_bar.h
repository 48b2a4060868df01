#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

#include "app/app_export.h"

class QPushButton;

namespace motors {

// The one short message of a window, floating above its bottom edge for a few
// seconds, and for as long as the pointer rests on it. A new message replaces the one shown. Operations report failures here.
class APP_EXPORT MessageBar : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kShowMs = 4000;
  // A message offering Undo stays this long at least.
  static constexpr int kUndoMs = 10000;
  // As msecs: the message stays until it is replaced, pressed or dismissed.
  static constexpr int kLasting = 0;
  // A window may keep its bottom edge for something of its own (a bottom sheet):
  // this property (an int, in pixels) lifts the bar above it.
  static constexpr const char* kInsetProperty = "messageBarInset";
  // A widget laid over its window (a bottom sheet) that shows the messages of the
  // widgets inside it sets this property (a bool) to true.
  static constexpr const char* kHostProperty = "messageBarHost";

  // Shows text in the window of context (or in the form sheet context lies in).
  static MessageBar* show(QWidget* context, const QString& text, int msecs = kShowMs);
  // The same with one action at the bar's end ("Undo"): pressing it runs action
  // and closes the bar. A later message without an action drops it.
  static MessageBar* show(QWidget* context, const QString& text, const QString& actionText,
                          std::function<void()> action, int msecs = kShowMs);
  // The bar currently shown in the window of context, or nullptr.
  static MessageBar* current(QWidget* context);

  QString text() const { return text_; }
  // True when the message stays until replaced or dismissed.
  bool isLasting() const { return msecs_ <= 0; }
  // True while the pointer rests on the bar: it stays until the pointer leaves.
  bool isHeld() const { return held_; }
  // The action's button; null or hidden when the message has none.
  QPushButton* actionButton() const { return actionButton_; }
  QSize sizeHint() const override;
  void place();
  // Closes the bar now (a lasting message whose cause has gone).
  void dismiss();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  explicit MessageBar(QWidget* window);
  void setMessage(const QString& text, int msecs);
  void setAction(const QString& text, std::function<void()> action);
  int actionWidth() const;

  QString text_;
  QTimer timer_;
  int msecs_ = 0;
  bool held_ = false;
  bool closing_ = false;
  QPushButton* actionButton_ = nullptr;
  std::function<void()> action_;
};

// Shorthand for MessageBar::show.
APP_EXPORT void showMessage(QWidget* context, const QString& text);

}  // namespace motors
