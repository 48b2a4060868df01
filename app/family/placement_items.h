#pragma once
// The widgets a placement item is made of; used by the placements host only.

#include <QAbstractButton>
#include <QColor>
#include <QImage>
#include <QJsonObject>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QTimer>

#include <optional>

class QVBoxLayout;

namespace motors::places {

// Sizes of the notices, in logical pixels.
inline constexpr int kGap = 6;                 // after every element of an item
inline constexpr int kItemPadLeft = 14;
inline constexpr int kItemPadRight = 4;
inline constexpr int kCompactPadV = 8;
inline constexpr int kFullPadTop = 18;
inline constexpr int kFullPadBottom = 14;
inline constexpr int kCompactPictureHeight = 110;
inline constexpr int kCompactCardsHeight = 120;
inline constexpr int kFullCardsHeight = 190;
inline constexpr int kCardWidth = 190;
inline constexpr int kCardGap = 10;
inline constexpr int kCardPad = 10;
inline constexpr int kCardRadius = 12;
inline constexpr int kCardIconSize = 24;
inline constexpr int kCountdownSize = 24;
inline constexpr int kCloseButton = 32;
inline constexpr int kCloseIcon = 18;
inline constexpr int kPopupMargin = 18;
inline constexpr int kPopupMaxWidth = 520;
inline constexpr qreal kPopupRadius = 16;
inline constexpr double kStripMaxShare = 0.30;  // of the window's height
inline constexpr int kCountdownTickMs = 30000;

// A push button that Enter and Return press as well as Space.
class PlaceButton : public QPushButton {
 public:
  using QPushButton::QPushButton;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

// The item's close button: an "x" in the item's text colour, spoken "Close".
class CloseButton : public QAbstractButton {
 public:
  CloseButton(std::optional<QColor> colour, QWidget* parent);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  std::optional<QColor> colour_;  // none: the theme's text colour
};

// A picture from the web, scaled to fit; tappable when it has a link. Hidden
// until it has loaded, and for good when it cannot be.
class PictureView : public QAbstractButton {
 public:
  PictureView(const QString& src, const QString& alt, const QString& link, bool compact, QWidget* parent);
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  bool loaded() const { return !image_.isNull(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void take(const QImage& image);

  QImage image_;
  bool compact_;
};

// "1d 2h 5m" to the target, recomputed every 30 seconds while it is on screen.
class CountdownLabel : public QLabel {
 public:
  CountdownLabel(QString until, QString after, QWidget* parent);
  void recompute();
  bool ticking() const { return timer_.isActive(); }

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  QString until_;
  QString after_;
  QTimer timer_;
};

// One card of a cards or slider row.
class CardTile : public QAbstractButton {
 public:
  CardTile(const QJsonObject& card, std::optional<QColor> textColour, bool onBackground, int height,
           QWidget* parent);
  bool hasPicture() const { return !picture_.isNull(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QString img_;
  QString icon_;
  QString title_;
  QString text_;
  QString url_;
  QImage picture_;
  std::optional<QColor> textColour_;
  bool onBackground_;
};

// One placement item, compact in a strip or full size in the pop-up.
class PlaceItem : public QWidget {
 public:
  PlaceItem(const QJsonObject& item, bool compact, QWidget* parent = nullptr);

  QString id() const { return id_; }
  bool hasBackground() const { return bg1_.has_value(); }
  // The colour of its texts; none: the theme's text colour.
  std::optional<QColor> textColour() const { return textColour_; }
  void setCornerRadius(qreal radius) { radius_ = radius; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QLabel* addLabel(QVBoxLayout* column, const QString& text, const QFont& font);
  void addMainButton(QVBoxLayout* column, const QJsonObject& item);
  QPushButton* makeButton(const QString& label, const QString& url, bool ghost, bool light);

  QString id_;
  std::optional<QColor> bg1_;
  std::optional<QColor> bg2_;
  std::optional<QColor> textColour_;
  qreal radius_ = 0;
};

}  // namespace motors::places
