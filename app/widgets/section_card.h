#pragma once

#include <QIcon>

#include "app/app_export.h"
#include "app/theme/hud_panel.h"

namespace motors {

class ElidedLabel;

// A titled section of a screen: the glowing accent bar, the icon and the title in
// capitals, then the content.
class APP_EXPORT SectionCard : public HudPanel {
  Q_OBJECT
 public:
  SectionCard(const QString& title, const QIcon& icon, QWidget* content, QWidget* parent = nullptr);

  QString title() const { return title_; }
  QWidget* content() const { return content_; }

 private:
  QString title_;
  QWidget* content_;
};

}  // namespace motors
