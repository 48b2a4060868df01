#pragma once

#include <QFrame>
#include <QPointer>

#include <optional>

#include "app/app_export.h"
#include "app/theme/hud_effects.h"

namespace motors {

class GlowUnderlay;

// A card painted as a HUD panel of the current theme: gradient, tinted border and
// a glow that follows the theme. Lay the content out with a layout as usual.
class APP_EXPORT HudPanel : public QFrame {
  Q_OBJECT
 public:
  explicit HudPanel(qreal glowStrength = 0.5, std::optional<QColor> tint = std::nullopt,
                    QWidget* parent = nullptr);
  ~HudPanel() override;

  void setGlowStrength(qreal strength);
  void setTint(std::optional<QColor> tint);
  HudPanelStyle panelStyle() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void themeChanged();

  qreal strength_;
  std::optional<QColor> tint_;
  QPointer<GlowUnderlay> glow_;
};

}  // namespace motors
