#pragma once

#include <QString>
#include <QWidget>

#include "app/app_export.h"
#include "core/figures/owed.h"

class QLabel;
class QPushButton;
class QTableView;

namespace motors {

class MotorStore;
struct ScreenContext;
class OwedTableModel;

// Money owed: every sale and job card with a balance, oldest first, in ageing
// columns, and each customer's total. "Remind" opens the chat with the
// customer and a message holding the amount, the bill and the shop's UPI
// payment link; "Take payment" opens the payment form of the sale or job.
class APP_EXPORT MoneyOwedScreen : public QWidget {
  Q_OBJECT
 public:
  explicit MoneyOwedScreen(ScreenContext& ctx, QWidget* parent = nullptr);

  void rebuild();
  const MoneyOwed& owed() const { return owed_; }
  QTableView* bills() const { return bills_; }
  QTableView* customers() const { return customers_; }
  // The bill row selected, -1 when none.
  int selectedBill() const;

 private:
  void remind();
  void takePayment();
  void updateButtons();

  ScreenContext& ctx_;
  MoneyOwed owed_;
  QLabel* totals_ = nullptr;
  QTableView* bills_ = nullptr;
  QTableView* customers_ = nullptr;
  OwedTableModel* billModel_ = nullptr;
  OwedTableModel* customerModel_ = nullptr;
  QPushButton* remind_ = nullptr;
  QPushButton* pay_ = nullptr;
};

APP_EXPORT QWidget* createMoneyOwedScreen(ScreenContext& ctx);

// The reminder for one bill in the app's language: the amount, the bill and,
// when the shop has a UPI ID, the payment link for the balance.
APP_EXPORT QString owedReminderText(const MotorStore& store, const OwedItem& item);
// "Sale 12" or the job card number, as papers name the bill.
APP_EXPORT QString owedBillText(const OwedItem& item);

}  // namespace motors
