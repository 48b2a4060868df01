#pragma once

#include <QLayout>
#include <QList>
#include <QWidget>

#include "app/app_export.h"

namespace motors {

// Cards in rows: one column per 200 pixels of width, between 1 and 4 columns,
// 12 pixels between cells. The cells of a row share its width equally and take
// the height of the row's tallest card; a short last row keeps the same widths.
class APP_EXPORT ResponsiveGridLayout : public QLayout {
  Q_OBJECT
 public:
  explicit ResponsiveGridLayout(QWidget* parent = nullptr);
  ~ResponsiveGridLayout() override;

  static int columnsFor(int width);

  void addItem(QLayoutItem* item) override;
  int count() const override { return static_cast<int>(items_.size()); }
  QLayoutItem* itemAt(int index) const override;
  QLayoutItem* takeAt(int index) override;
  QSize sizeHint() const override;
  QSize minimumSize() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  void setGeometry(const QRect& rect) override;
  Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }

 private:
  int arrange(const QRect& rect, bool apply) const;
  QList<QLayoutItem*> items_;
};

class APP_EXPORT ResponsiveGrid : public QWidget {
  Q_OBJECT
 public:
  explicit ResponsiveGrid(const QList<QWidget*>& cards = {}, QWidget* parent = nullptr);

  // Replaces the cards; the old ones are deleted.
  void setCards(const QList<QWidget*>& cards);
  void addCard(QWidget* card);
  int columns() const { return ResponsiveGridLayout::columnsFor(contentsRect().width()); }

 private:
  ResponsiveGridLayout* grid_;
};

}  // namespace motors
