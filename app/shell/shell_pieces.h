#pragma once

// The pieces the home shell is made of: app bar, navigation rail, side menu,
// pushed page frame, progress indicator and the about dialog.

#include <QAbstractButton>
#include <QDialog>
#include <QTimer>
#include <QWidget>

#include <vector>

#include "app/app_export.h"

class QLabel;
class QMenu;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace motors {

// A circular picture of a Base64 image, or a null pixmap when it does not decode.
APP_EXPORT QPixmap circleLogo(const QString& base64, int radius, qreal dpr);

class APP_EXPORT BusyIndicator : public QWidget {
  Q_OBJECT
 public:
  explicit BusyIndicator(QWidget* parent = nullptr);
  QSize sizeHint() const override { return {64, 64}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  QTimer timer_;
  int angle_ = 0;
};

class APP_EXPORT ShellAppBar : public QWidget {
  Q_OBJECT
 public:
  explicit ShellAppBar(QWidget* parent = nullptr);
  void setTitle(const QString& title, const QString& logoBase64);
  QString title() const { return title_; }
  bool hasLogo() const { return hasLogo_; }
  void setMenuButtonVisible(bool visible);
  void setOverflowMenu(QMenu* menu);
  void setLanguageMenu(QMenu* menu);
  // The sync button takes the first place among the actions.
  void setSyncButton(QWidget* button);
  // The family's help and apps buttons come right before the language button.
  void setFamilyButtons(QWidget* buttons);

 signals:
  void menuClicked();
  void themeClicked();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void elide();

  QString title_;
  bool hasLogo_ = false;
  QToolButton* menuButton_;
  QLabel* logo_;
  QLabel* titleLabel_;
  QToolButton* langButton_;
  QToolButton* themeButton_;
  QToolButton* overflowButton_;
};

class APP_EXPORT RailButton : public QAbstractButton {
  Q_OBJECT
 public:
  RailButton(const QString& label, const QString& icon, QWidget* parent = nullptr);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  QString icon_;
  bool hover_ = false;
};

// The tabs of a wide window: icon and label always shown, the selected one
// marked; scrolls when the window is too short. The rail is one Tab stop:
// the arrow keys, Home and End move between its tabs, Enter or Space picks one.
class APP_EXPORT NavRail : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kMinWidth = 72;
  NavRail(const QStringList& labels, const QStringList& icons, QWidget* parent = nullptr);
  void setCurrent(int index);
  int current() const { return current_; }
  RailButton* button(int index) const { return buttons_.at(static_cast<size_t>(index)); }

 signals:
  void selected(int index);

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Only this button takes Tab; the others are reached with the arrows.
  void setTabStop(int index);
  QScrollArea* scroll_ = nullptr;
  std::vector<RailButton*> buttons_;
  int current_ = 0;
};

class APP_EXPORT VerticalDivider : public QWidget {
  Q_OBJECT
 public:
  explicit VerticalDivider(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// The tabs of a narrow window, in a panel that slides over the content.
class APP_EXPORT SideMenu : public QWidget {
  Q_OBJECT
 public:
  SideMenu(const QStringList& labels, const QStringList& icons, QWidget* parent);
  void setHeader(const QString& title, const QString& tagline, const QString& logoBase64);
  void setCurrent(int index);
  void openMenu();
  void closeMenu();
  bool isOpen() const { return isVisible(); }
  QString headerTitle() const;
  bool headerHasLogo() const { return hasLogo_; }
  QAbstractButton* entry(int index) const { return entries_.at(static_cast<size_t>(index)); }

 signals:
  void selected(int index);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* panel_;
  QLabel* logo_;
  QLabel* title_;
  QLabel* tagline_;
  std::vector<QAbstractButton*> entries_;
  bool hasLogo_ = false;
};

// A full page over the shell: a bar with the way back and the title, then the page.
class APP_EXPORT PushedPage : public QWidget {
  Q_OBJECT
 public:
  PushedPage(const QString& title, QWidget* content, QWidget* parent = nullptr);

 signals:
  void backRequested();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

class APP_EXPORT AboutDialog : public QDialog {
  Q_OBJECT
 public:
  explicit AboutDialog(QWidget* parent = nullptr);
};

}  // namespace motors
