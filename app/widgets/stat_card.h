#pragma once

#include <QIcon>

#include <optional>

#include "app/app_export.h"
#include "app/theme/hud_panel.h"

class QLabel;

namespace motors {

class ElidedLabel;
class GlowLabel;
class IconTile;

// One key figure: the icon tile and the label in capitals, the value in glowing
// type, and an optional sub-line. Texts arrive already translated and formatted.
class APP_EXPORT StatCard : public HudPanel {
  Q_OBJECT
 public:
  StatCard(const QString& label, const QString& value, const QString& sub, const QIcon& icon,
           const QColor& accent, std::optional<QColor> valueColor = std::nullopt, QWidget* parent = nullptr);

  QString label() const;
  QString value() const;
  QString sub() const;
  void setValue(const QString& value, std::optional<QColor> valueColor = std::nullopt);
  void setSub(const QString& sub);

 private:
  QString label_;
  ElidedLabel* labelText_;
  GlowLabel* value_;
  QLabel* sub_;
};

}  // namespace motors
