#pragma once

#include <QString>
#include <QWidget>

#include <vector>

#include "app/app_export.h"
#include "core/trips/trip_rules.h"

class QComboBox;
class QPushButton;
class QTableWidget;

namespace motors {

class MotorStore;
struct ScreenContext;

// The trip register: every trip the dealer's vehicles made, open trips first,
// then newest first, filtered by vehicle and month; printed (or saved as PDF)
// in the register's columns and exported as CSV.
class APP_EXPORT TripRegisterScreen : public QWidget {
  Q_OBJECT
 public:
  explicit TripRegisterScreen(ScreenContext& ctx, QWidget* parent = nullptr);

  void rebuild();
  // The rows shown, in order.
  std::vector<const Trip*> shownTrips() const;
  QTableWidget* table() const { return table_; }

 private:
  void fillFilters();
  TripFilter filter() const;
  void printRegister();
  void exportCsv();
  void savePdf();

  ScreenContext& ctx_;
  QComboBox* vehicle_ = nullptr;
  QComboBox* month_ = nullptr;
  QTableWidget* table_ = nullptr;
  QPushButton* print_ = nullptr;
  QPushButton* csv_ = nullptr;
  QPushButton* pdf_ = nullptr;
};

APP_EXPORT QWidget* createTripRegisterScreen(ScreenContext& ctx);

// The register as the page prints it: shop name, the filter's heading and one
// row per trip in the register's column order.
APP_EXPORT QString tripRegisterHtml(const MotorStore& store, const std::vector<const Trip*>& rows,
                                    const QString& heading);
// Writes the register as an A4 landscape PDF; false with a message when the file cannot be written.
APP_EXPORT bool writeTripRegisterPdf(const MotorStore& store, const std::vector<const Trip*>& rows,
                                     const QString& heading, const QString& path, QString* error);

}  // namespace motors
