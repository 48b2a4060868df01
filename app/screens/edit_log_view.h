#pragma once

#include <QAbstractListModel>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "app/app_export.h"
#include "core/log/log_reader.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;

namespace motors {

class DatePickRow;
class FormSheet;
class MotorStore;

// Entries of the edit log, newest first, read a page at a time as the list
// is scrolled: a year of changes opens at once.
class APP_EXPORT EditLogModel : public QAbstractListModel {
  Q_OBJECT
 public:
  static constexpr size_t kPage = 100;
  EditLogModel(std::string folder, QObject* parent = nullptr);
  void setFilter(LogFilter filter);
  const LogFilter& filter() const { return filter_; }
  const std::vector<LogEntry>& loaded() const { return entries_; }

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool canFetchMore(const QModelIndex& parent) const override;
  void fetchMore(const QModelIndex& parent) override;

 private:
  std::string folder_;
  LogFilter filter_;
  std::unique_ptr<LogReader> reader_;
  std::vector<LogEntry> entries_;
};

// One entry as the user reads it: when, where, what happened to which
// record, then each changed field with its old and new value.
APP_EXPORT QString entryText(const LogEntry& e);
// "Vehicles", "Job cards", ... for a record kind.
APP_EXPORT QString kindLabel(const std::string& kind);

// The whole shop's log with filters (dates, kind, device, text) and a CSV export.
class APP_EXPORT EditLogPage : public QWidget {
  Q_OBJECT
 public:
  explicit EditLogPage(MotorStore& store, QWidget* parent = nullptr);
  EditLogModel& model() { return *model_; }
  QListView* list() const { return list_; }
  // Every entry the filters let through, as CSV.
  std::string csv() const;

 private:
  void applyFilter();

  MotorStore& store_;
  std::string folder_;
  EditLogModel* model_;
  QListView* list_;
  DatePickRow* from_;
  DatePickRow* to_;
  QComboBox* kind_;
  QComboBox* device_;
  QLineEdit* search_;
  QPushButton* export_;
  QLabel* empty_;
};

// "History" of one record: its entries, newest first, in a sheet.
APP_EXPORT FormSheet* showRecordLog(QWidget* screen, const MotorStore& store, const std::string& kind,
                                    const std::string& uid);

}  // namespace motors
