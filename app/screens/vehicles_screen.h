#pragma once

#include <QList>
#include <QPointer>
#include <QString>

#include "app/app_export.h"
#include "app/screens/list_pieces.h"
#include "core/figures/lists.h"

class QLineEdit;
class QMenu;
class QPushButton;

namespace motors {

struct Vehicle;

// One entry of a vehicle card's menu: the action it selects and its text.
struct VehicleMenuEntry {
  QString action;
  QString text;
  bool operator==(const VehicleMenuEntry&) const = default;
};

// The Vehicles tab: the stock filter chips, a search field, one card per
// vehicle that passes, newest first, and the "Add vehicle" button. Every
// vehicle action starts from a card's menu.
class APP_EXPORT VehiclesScreen : public ListScreen {
  Q_OBJECT
 public:
  explicit VehiclesScreen(ScreenContext& ctx, QWidget* parent = nullptr);

  VehicleFilter filter() const { return filter_; }
  QLineEdit* searchField() const { return search_; }
  QPushButton* addButton() const { return add_; }

  // The card menu of a vehicle, in order, each entry only when it applies.
  static QList<VehicleMenuEntry> menuEntries(const MotorStore& store, const Vehicle& vehicle);
  // Runs a menu action ("edit", "sell", "papers", ...) on a vehicle.
  void runAction(int64_t vehicleId, const QString& action);
  // Opens the card menu of a vehicle shown in the list; null when it is not shown.
  QMenu* openMenu(int64_t vehicleId);
  // The first vehicle whose menu offers the action (snapshots, tests); 0 when none.
  int64_t firstVehicleOffering(const QString& action) const;

  // Photos: the file chooser, then the file is read and checked off the UI thread.
  void addPhoto(int64_t vehicleId);
  // Asks, then removes the photo with that uid (or, without one, at that index).
  void removePhoto(int64_t vehicleId, const QString& photoUid, int index);
  void openPhotoViewer(int64_t vehicleId, int index);

  // Whether a vehicle matches the search text: the registration without
  // regard to case and spaces, the make, the model, the buyer's or the owner's name.
  static bool matchesSearch(const MotorStore& store, const Vehicle& vehicle, const QString& search);

 protected:
  void fill(QVBoxLayout* column) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* buildCard(const Vehicle& v, int index);
  QWidget* buildPhotoStrip(const Vehicle& v, QWidget* parent);
  void fillMenu(QMenu& menu, int64_t vehicleId);
  void placeAddButton();

  ScreenContext& ctx_;
  VehicleFilter filter_ = kVehicleFilters[0].filter;
  QString searchText_;
  QLineEdit* search_ = nullptr;
  QPushButton* add_ = nullptr;
};

APP_EXPORT QWidget* createVehiclesScreen(ScreenContext& ctx);

}  // namespace motors
