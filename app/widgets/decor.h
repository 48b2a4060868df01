#pragma once

// Small painted pieces of the cards: an icon with a glow, the icon tile of a
// statistic card, the accent bar of a section header, and a label that cuts its
// text with an ellipsis.

#include <QIcon>
#include <QLabel>
#include <QPointer>
#include <QWidget>

#include <optional>

#include "app/app_export.h"
#include "app/theme/hud_effects.h"

namespace motors {

class GlowUnderlay;

// An icon drawn in one colour, with an optional soft glow around it.
class APP_EXPORT GlowIcon : public QWidget {
  Q_OBJECT
 public:
  GlowIcon(const QIcon& icon, int size, const QColor& colour, std::optional<HudShadow> glow = std::nullopt,
           QWidget* parent = nullptr);
  ~GlowIcon() override;
  QSize sizeHint() const override { return QSize(size_, size_); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QIcon icon_;
  int size_;
  QColor colour_;
  std::optional<HudShadow> glow_;
  QPointer<GlowUnderlay> underlay_;
  QImage glowCache_;
  int glowMargin_ = 0;
};

// The icon of a statistic card in its tinted, glowing tile.
class APP_EXPORT IconTile : public QWidget {
  Q_OBJECT
 public:
  IconTile(const QIcon& icon, const QColor& accent, QWidget* parent = nullptr);
  ~IconTile() override;
  QSize sizeHint() const override;
  void setAccent(const QColor& accent);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QIcon icon_;
  QColor accent_;
  QPointer<GlowUnderlay> underlay_;
};

// The short vertical bar in front of a section title: accent to secondary, glowing.
class APP_EXPORT AccentBar : public QWidget {
  Q_OBJECT
 public:
  explicit AccentBar(QWidget* parent = nullptr);
  ~AccentBar() override;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QPointer<GlowUnderlay> underlay_;
};

// A label of at most maxLines lines (one by default) that wraps at word
// boundaries and ends in an ellipsis when its text still does not fit; a cut
// label shows its whole text as its tool tip.
class APP_EXPORT ElidedLabel : public QLabel {
  Q_OBJECT
 public:
  explicit ElidedLabel(const QString& text = {}, QWidget* parent = nullptr);
  QString fullText() const { return full_; }
  void setFullText(const QString& text);
  void setMaxLines(int lines);
  int maxLines() const { return maxLines_; }
  // Whether the text shown is cut short.
  bool isCut() const { return cut_; }
  QSize minimumSizeHint() const override;
  QSize sizeHint() const override;
  bool hasHeightForWidth() const override { return maxLines_ > 1; }
  int heightForWidth(int width) const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void elide();
  // The lines the text takes at width, at most maxLines_, the last one cut.
  QStringList fit(int width, bool* cut) const;
  QString full_;
  int maxLines_ = 1;
  bool cut_ = false;
};

}  // namespace motors
