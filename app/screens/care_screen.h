#pragma once

#include <QSet>
#include <QString>
#include <QWidget>

#include "app/app_export.h"
#include "app/screens/list_pieces.h"

class QLineEdit;
class QStackedWidget;

namespace motors {

class FilterChips;
class FloatingButton;
struct CareVehicle;

// "Falling due": one card per due date of the customer vehicles, with the
// reminder message ready and the actions that send it.
class APP_EXPORT CareDueList : public ListScreen {
  Q_OBJECT
 public:
  explicit CareDueList(ScreenContext& ctx, QWidget* parent = nullptr);
  struct DueRow;  // one card's due date

 protected:
  void fill(QVBoxLayout* column) override;

 private:
  QWidget* dueCard(const DueRow& item, const CareVehicle& c, int index);
  void sendSms(const DueRow& item);

  ScreenContext& ctx_;
  // SMS requests under way, by customer vehicle, kind and date: their button waits.
  QSet<QString> smsInFlight_;
};

// "Customer vehicles": every customer vehicle matching the search, by name.
class APP_EXPORT CareVehiclesList : public ListScreen {
  Q_OBJECT
 public:
  explicit CareVehiclesList(ScreenContext& ctx, QWidget* parent = nullptr);
  QLineEdit* searchField() const { return search_; }

 protected:
  void fill(QVBoxLayout* column) override;

 private:
  ScreenContext& ctx_;
  QLineEdit* search_ = nullptr;
  QString query_;  // lower-cased and trimmed
};

// "Reminders sent": the log of reminders, newest first.
class APP_EXPORT CareRemindersList : public ListScreen {
  Q_OBJECT
 public:
  explicit CareRemindersList(ScreenContext& ctx, QWidget* parent = nullptr);

 protected:
  void fill(QVBoxLayout* column) override;
};

// The customer care page: the three lists above under their tabs and the
// button that adds a customer vehicle.
class APP_EXPORT CareScreen : public QWidget {
  Q_OBJECT
 public:
  explicit CareScreen(ScreenContext& ctx, QWidget* parent = nullptr);

  // 0 falling due, 1 customer vehicles, 2 reminders sent.
  void showTab(int index);
  int currentTab() const;
  QString tabText(int index) const;
  CareDueList* dueList() const { return due_; }
  CareVehiclesList* vehiclesList() const { return vehicles_; }
  CareRemindersList* remindersList() const { return reminders_; }

 private:
  void refreshTabs();

  ScreenContext& ctx_;
  FilterChips* tabs_ = nullptr;
  QStackedWidget* stack_ = nullptr;
  CareDueList* due_ = nullptr;
  CareVehiclesList* vehicles_ = nullptr;
  CareRemindersList* reminders_ = nullptr;
  FloatingButton* add_ = nullptr;
};

APP_EXPORT QWidget* createCareScreen(ScreenContext& ctx);

}  // namespace motors
