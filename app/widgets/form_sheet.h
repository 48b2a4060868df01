#pragma once

#include <QDialog>
#include <QList>
#include <QPointer>

#include <functional>

#include "app/app_export.h"

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace motors {

// A modal bottom sheet holding an entry form: the title, the fields, a Save button.
// It is drawn inside the window of its screen, over a dimmed copy of that window.
// Save calls the save action; the sheet closes only when the action returns true,
// otherwise it stays open with everything typed still there (the action shows its
// own message, e.g. with sheet.showMessage()).
//
// The field builder returns the fields in order. Calling sheet.refresh() runs it
// again, so one field can show or hide another. The builder keeps its field widgets
// (create them once, return them on every run): widgets left out of a run are hidden,
// not destroyed, and live as long as the sheet.
class APP_EXPORT FormSheet : public QDialog {
  Q_OBJECT
 public:
  using FieldBuilder = std::function<QList<QWidget*>(FormSheet& sheet)>;
  using SaveAction = std::function<bool(FormSheet& sheet)>;

  FormSheet(QWidget* screen, const QString& title, FieldBuilder build, SaveAction save);

  void refresh();
  // The parent of the field widgets.
  QWidget* body() const { return body_; }
  QPushButton* saveButton() const { return save_; }
  void showMessage(const QString& text);

  // Presses Save: runs the save action and closes on success.
  bool trySave();

 signals:
  void saved();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void followHost();
  void relayout();

  QPointer<QWidget> host_;
  FieldBuilder build_;
  SaveAction saveAction_;
  QWidget* panel_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QWidget* body_ = nullptr;
  QLabel* title_ = nullptr;
  QVBoxLayout* fields_ = nullptr;
  QPushButton* save_ = nullptr;
  QList<QPointer<QWidget>> shown_;
};

// Opens a form sheet over the window of screen and returns it (it deletes itself
// when closed).
APP_EXPORT FormSheet* showFormSheet(QWidget* screen, FormSheet::FieldBuilder build,
                                    FormSheet::SaveAction save, const QString& title);

}  // namespace motors
