#pragma once

#include <QPointer>
#include <QWidget>

#include <optional>

#include "app/app_export.h"
#include "app/theme/hud_effects.h"

namespace motors {

class GlowUnderlay;

// One line of text in the glowing style: bold, in a colour, with a soft glow of the
// same colour. Without a colour of its own it uses the theme's normal text colour.
class APP_EXPORT GlowLabel : public QWidget {
  Q_OBJECT
 public:
  explicit GlowLabel(const QString& text = {}, qreal size = 22, QWidget* parent = nullptr);
  ~GlowLabel() override;

  QString text() const { return text_; }
  void setText(const QString& text);
  void setColor(std::optional<QColor> colour);
  GlowTextStyle style() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void restyle();
  QString shownText() const;

  QString text_;
  qreal size_;
  std::optional<QColor> colour_;
  QPointer<GlowUnderlay> glow_;
  QImage glowCache_;
  QString glowKey_;
  int glowMargin_ = 0;
};

}  // namespace motors
