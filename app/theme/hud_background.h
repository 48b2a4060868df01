#pragma once

#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <vector>

#include "app/app_export.h"
#include "app/theme/hud_palette.h"

namespace motors {

// The painted HUD background behind a tab's content: a vertical wash, two radial
// glows and a fine grid. The picture is rendered once into a pixmap and redrawn
// only when its size or the colours that shape it change.
class APP_EXPORT HudBackground : public QWidget {
  Q_OBJECT
 public:
  explicit HudBackground(QWidget* content = nullptr, QWidget* parent = nullptr);

  void setContent(QWidget* content);
  QWidget* content() const { return content_; }

  // How many times the picture has been rendered (not merely blitted).
  int renderCount() const { return renders_; }

  // Positions of the grid lines along one side of the given length.
  static std::vector<int> gridLines(int extent);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  struct Key {
    QSize size;
    qreal dpr = 1;
    QRgb primary = 0;
    QRgb secondary = 0;
    QRgb window = 0;
    Brightness brightness = Brightness::Dark;
    bool operator==(const Key&) const = default;
  };
  Key currentKey() const;
  void render(const Key& key);

  QPointer<QWidget> content_;
  QPixmap cache_;
  Key cacheKey_;
  int renders_ = 0;
};

}  // namespace motors
