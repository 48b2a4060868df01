#pragma once

#include "app/app_export.h"
#include "app/screens/list_pieces.h"
#include "core/figures/lists.h"

namespace motors {

struct Vehicle;

// The Vehicles tab: the stock filter chips and one card per vehicle that
// passes, newest first.
class APP_EXPORT VehiclesScreen : public ListScreen {
  Q_OBJECT
 public:
  explicit VehiclesScreen(ScreenContext& ctx, QWidget* parent = nullptr);

  VehicleFilter filter() const { return filter_; }

 protected:
  void fill(QVBoxLayout* column) override;

 private:
  QWidget* buildCard(const Vehicle& v, int index);
  QWidget* buildPhotoStrip(const Vehicle& v, QWidget* parent);

  VehicleFilter filter_ = kVehicleFilters[0].filter;
};

APP_EXPORT QWidget* createVehiclesScreen(ScreenContext& ctx);

}  // namespace motors
