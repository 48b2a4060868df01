#pragma once

#include <QWidget>

#include "app/app_export.h"

class QComboBox;
class QVBoxLayout;

namespace motors {

struct ScreenContext;

// The month's GST: output tax by rate and head, B2B invoices, B2C totals by
// state and rate, the HSN summary, margin-scheme sales, input credit and what
// is left to pay, with the return files for the accountant. Every figure is
// the core's; the page only lays them out.
class APP_EXPORT GstScreen : public QWidget {
  Q_OBJECT
 public:
  explicit GstScreen(ScreenContext& ctx, QWidget* parent = nullptr);

  void rebuild();
  // Asks for a folder and writes the month's return files there.
  void writeFiles();

 private:
  ScreenContext& ctx_;
  QComboBox* month_ = nullptr;
  QVBoxLayout* column_ = nullptr;
};

APP_EXPORT QWidget* createGstScreen(ScreenContext& ctx);

}  // namespace motors
