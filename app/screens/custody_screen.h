#pragma once

#include <QDialog>
#include <QWidget>

#include <cstdint>

#include "app/app_export.h"

class QVBoxLayout;

namespace motors {

struct ScreenContext;

// The custody register: consignment vehicles in stock, oldest first, with the
// owner, the days in custody and the return-by date; a red "Overdue" chip once
// that day has begun. A card opens the vehicle's custody note.
class APP_EXPORT CustodyScreen : public QWidget {
  Q_OBJECT
 public:
  explicit CustodyScreen(ScreenContext& ctx, QWidget* parent = nullptr);

  void rebuild();
  // The cards in order (tests).
  QList<QWidget*> cards() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  ScreenContext& ctx_;
  QVBoxLayout* column_ = nullptr;
};

APP_EXPORT QWidget* createCustodyScreen(ScreenContext& ctx);

// The custody note of a vehicle with Close, Copy and Print; null when the vehicle is gone.
APP_EXPORT QDialog* showCustodyNote(ScreenContext& ctx, QWidget* screen, int64_t vehicleId);

// Asks for an optional note and hands the vehicle back to its owner.
APP_EXPORT QDialog* askReturnVehicle(ScreenContext& ctx, QWidget* screen, int64_t vehicleId);

}  // namespace motors
