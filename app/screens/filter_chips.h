#pragma once

#include <QAbstractButton>
#include <QList>
#include <QString>
#include <QWidget>
#include <utility>

#include "app/app_export.h"

namespace motors {

// One filter chip; the selected one is drawn in the primary colour.
class APP_EXPORT FilterChip : public QAbstractButton {
  Q_OBJECT
 public:
  explicit FilterChip(const QString& text, QWidget* parent = nullptr);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// A row of chips of which exactly one is selected. The chips are named
// "<prefix>.chip.<key>".
class APP_EXPORT FilterChips : public QWidget {
  Q_OBJECT
 public:
  // items: (key, translated text) in the order shown.
  FilterChips(const QList<std::pair<QString, QString>>& items, const QString& selected, const QString& prefix,
              QWidget* parent = nullptr);

  QString selected() const { return selected_; }
  // A new text for one chip (the language changed).
  void setChipText(const QString& key, const QString& text);

 signals:
  void chosen(const QString& key);

 private:
  QString selected_;
  QList<std::pair<QString, FilterChip*>> chips_;
};

}  // namespace motors
