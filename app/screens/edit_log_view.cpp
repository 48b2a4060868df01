/*
 * Shows the change log kept beside the store as readable text. kindLabel and entryText turn each
 * LogEntry into a multi-line item. EditLogModel pulls entries from a LogReader over the log folder
 * one page at a time, and starts a new reader whenever its filter changes. EditLogPage builds a
 * LogFilter from its date, kind, device and search controls, flushes the store, and hands the
 * filter to the model after each edit and after each store change; it also exports the matching
 * entries as CSV. showRecordLog uses the same model, narrowed to one record, inside a form sheet
 * with no save button.
 */
#include "app/screens/edit_log_view.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QSaveFile>
#include <QVBoxLayout>

#include <set>

#include "app/i18n/i18n.h"
#include "app/platform/dialogs.h"
#include "app/theme/hud_metrics.h"
#include "app/widgets/date_pick_row.h"
#include "app/widgets/flow_layout.h"
#include "app/widgets/form_sheet.h"
#include "app/widgets/message_bar.h"
#include "core/format/format.h"
#include "core/json/json_value.h"
#include "core/log/edit_log.h"
#include "core/store/motor_store.h"

namespace motors {

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

// A value as the user reads it: texts without their quotes, nothing as "—".
QString valueText(const std::string& json) {
  // Empty text and JSON null both read as a dash. A JSON string such as "\"Blue\"" is parsed and
  // shown as Blue. Numbers, arrays, objects and anything that fails to parse are shown as their
  // raw JSON.
  if (json.empty() || json == "null") return QStringLiteral("—");
  auto parsed = parseJson(json);
  if (parsed.value && parsed.value->isString()) return qs(parsed.value->asString());
  return qs(json);
}

QString whenText(const std::string& at) {
  // A timestamp that parseIso cannot read is shown as it is. Otherwise the short date is followed
  // by the hour and minute, each padded to two digits, so hour 9 and minute 5 give 09:05.
  auto t0 = parseIso(at);
  if (!t0) return qs(at);
  return qs(dateShort(t0)) + QStringLiteral(" ") + QString::asprintf("%02d:%02d", t0->hour(), t0->minute());
}

QString viaText(const std::string& via) {
  // Names the bulk action an entry came from. Any other via value yields an empty string, so
  // entryText adds no bracketed note.
  if (via == "restore") return t("Restore from backup");
  if (via == "reset") return t("Reset to demo data");
  if (via == "clear") return t("Clear all data");
  if (via == "sync") return t("Website link");
  return {};
}

std::string folderOf(const MotorStore& store) {
  // Empty when the store keeps no edit log. The model and the CSV export then create no reader and
  // show nothing.
  return store.editLog() ? store.editLog()->folder() : std::string();
}

// Zero-padded year-month-day text, the form in which the filter's from and to bounds are passed to
// the reader.
QString dayText(const QDate& d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }

}  // namespace

QString kindLabel(const std::string& kind) {
  // Looks up the record kind by linear search. A kind that is not in the table is shown as its raw
  // key.
  static const std::pair<const char*, const char*> kNames[] = {
      {"vehicles", "Vehicles"},         {"sales", "Sales"},
      {"parts", "Parts"},               {"partMoves", "Stock movements"},
      {"jobs", "Job cards"},            {"jobParts", "Job lines"},
      {"appointments", "Appointments"}, {"expenses", "Expenses"},
      {"vendors", "Vendors"},           {"purchaseOrders", "Purchase orders"},
      {"poLines", "Order lines"},       {"enquiries", "Enquiries"},
      {"payments", "Payments"},         {"cares", "Customer vehicles"},
      {"reminders", "Reminders sent"},  {"profile", "Shop / branding"}};
  for (const auto& [key, name] : kNames)
    if (kind == key) return t(name);
  return qs(kind);
}

QString entryText(const LogEntry& e) {
  // Any op other than add or delete is labelled Changed.
  const QString op = e.op == "add" ? t("Added") : e.op == "delete" ? t("Deleted") : t("Changed");
  QString head = whenText(e.at) + QStringLiteral(" · ") + qs(e.device) + QStringLiteral("\n") + op +
                 QStringLiteral(": ") + kindLabel(e.kind);
  // Profile entries get no record number; every other kind shows its id after a # sign.
  if (e.kind != "profile") head += QStringLiteral(" #") + QString::number(e.id);
  const QString via = viaText(e.via);
  if (!via.isEmpty()) head += QStringLiteral(" (") + via + QStringLiteral(")");
  QStringList lines{head};
  // An added or deleted record lists what it held (its empty fields
  // left out); a change, what changed.
  auto blank = [](const std::string& json) {
    // Only these count as empty: no text, null, an empty JSON string and an empty array. An empty
    // object is still listed.
    return json.empty() || json == "null" || json == "\"\"" || json == "[]";
  };
  for (const FieldChange& f : e.changes) {
    // For example, a delete whose old colour was an empty string skips that field. A change always
    // shows old → new, even when one side is blank.
    if ((e.op == "add" && blank(f.newJson)) || (e.op == "delete" && blank(f.oldJson))) continue;
    if (e.op == "add") lines << QStringLiteral("  ") + qs(f.field) + QStringLiteral(": ") + valueText(f.newJson);
    else if (e.op == "delete") lines << QStringLiteral("  ") + qs(f.field) + QStringLiteral(": ") + valueText(f.oldJson);
    else
      lines << QStringLiteral("  ") + qs(f.field) + QStringLiteral(": ") + valueText(f.oldJson) +
                   QStringLiteral(" → ") + valueText(f.newJson);
  }
  return lines.join(QLatin1Char('\n'));
}

// Opens the reader with an empty filter at once, so a new model already holds its first page
// before any view asks for rows.
EditLogModel::EditLogModel(std::string folder, QObject* parent) : QAbstractListModel(parent), folder_(std::move(folder)) {
  setFilter({});
}

void EditLogModel::setFilter(LogFilter filter) {
  // The reset wraps the reader swap so views drop every row together. Each new LogReader starts
  // from its beginning, so every filter change reloads from the first page of at most kPage
  // entries.
  beginResetModel();
  filter_ = std::move(filter);
  entries_.clear();
  // Without a folder there is no reader, so the model stays empty and canFetchMore returns false.
  reader_ = folder_.empty() ? nullptr : std::make_unique<LogReader>(folder_, filter_);
  if (reader_) entries_ = reader_->next(kPage);
  endResetModel();
}

int EditLogModel::rowCount(const QModelIndex& parent) const {
  // A flat list: only the invisible root has rows.
  return parent.isValid() ? 0 : static_cast<int>(entries_.size());
}

QVariant EditLogModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const LogEntry& e = entries_[static_cast<size_t>(index.row())];
  // Screen readers get the same text that is displayed.
  if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) return entryText(e);
  return {};
}

bool EditLogModel::canFetchMore(const QModelIndex& parent) const {
  // Views call this as they scroll near the end; it returns false once the reader reports its end.
  return !parent.isValid() && reader_ && !reader_->atEnd();
}

void EditLogModel::fetchMore(const QModelIndex& parent) {
  if (!canFetchMore(parent)) return;
  std::vector<LogEntry> more = reader_->next(kPage);
  // An empty page inserts nothing, so no range is announced whose last row comes before its first.
  if (more.empty()) return;
  const int first = rowCount();
  // Rows are appended after those already loaded. With 50 loaded and 30 more read, rows 50 to 79
  // are announced.
  beginInsertRows({}, first, first + static_cast<int>(more.size()) - 1);
  for (LogEntry& e : more) entries_.push_back(std::move(e));
  endInsertRows();
}

EditLogPage::EditLogPage(MotorStore& store, QWidget* parent)
    : QWidget(parent), store_(store), folder_(folderOf(store)) {
  setObjectName(QStringLiteral("editLog"));
  auto* column = new QVBoxLayout(this);
  auto* filters = new QWidget(this);
  auto* flow = new FlowLayout(filters, hud::kGridGap);
  // The chosen date is stored in the row before refiltering, because applyFilter reads it back
  // through date().
  from_ = new DatePickRow(t("From"), std::nullopt, [this](const QDate& d) {
    from_->setDate(d);
    applyFilter();
  }, filters);
  from_->setObjectName(QStringLiteral("editLog.from"));
  from_->setAccessibleName(t("From"));
  to_ = new DatePickRow(t("To"), std::nullopt, [this](const QDate& d) {
    to_->setDate(d);
    applyFilter();
  }, filters);
  to_->setObjectName(QStringLiteral("editLog.to"));
  to_->setAccessibleName(t("To"));
  kind_ = new QComboBox(filters);
  kind_->setObjectName(QStringLiteral("editLog.kind"));
  kind_->setAccessibleName(t("Kind"));
  kind_->addItem(t("Kind") + QStringLiteral(": ") + t("All"), QString());
  for (const std::string& k : logKinds()) kind_->addItem(kindLabel(k), qs(k));
  device_ = new QComboBox(filters);
  device_->setObjectName(QStringLiteral("editLog.device"));
  device_->setAccessibleName(t("Device"));
  device_->addItem(t("Device") + QStringLiteral(": ") + t("All"), QString());
  // Only this device is offered at first; addDevices adds the others as their entries are loaded.
  if (store.editLog()) device_->addItem(qs(store.editLog()->device()), qs(store.editLog()->device()));
  search_ = new QLineEdit(filters);
  search_->setObjectName(QStringLiteral("editLog.search"));
  search_->setPlaceholderText(t("Search"));
  search_->setAccessibleName(t("Search"));
  search_->setClearButtonEnabled(true);
  export_ = new QPushButton(t("Export CSV"), filters);
  export_->setObjectName(QStringLiteral("editLog.export"));
  export_->setAccessibleName(export_->text());
  for (QWidget* w : std::initializer_list<QWidget*>{from_, to_, kind_, device_, search_, export_}) flow->addWidget(w);
  column->addWidget(filters);

  model_ = new EditLogModel(folder_, this);
  list_ = new QListView(this);
  list_->setObjectName(QStringLiteral("editLog.list"));
  list_->setAccessibleName(t("Edit log"));
  list_->setModel(model_);
  list_->setWordWrap(true);
  list_->setAlternatingRowColors(true);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  column->addWidget(list_, 1);
  empty_ = new QLabel(t("No changes logged yet."), this);
  empty_->setObjectName(QStringLiteral("editLog.empty"));
  empty_->setAlignment(Qt::AlignCenter);
  column->addWidget(empty_);

  // The empty label shows only when the current filter has loaded no rows.
  auto refreshEmpty = [this] { empty_->setVisible(model_->rowCount() == 0); };
  // Devices appear in the filter as their entries are read.
  auto addDevices = [this] {
    std::set<QString> known;
    // Every existing item's data is collected, including the blank All entry, so each device name
    // is added at most once however often this runs.
    for (int i = 0; i < device_->count(); ++i) known.insert(device_->itemData(i).toString());
    for (const LogEntry& e : model_->loaded())
      if (known.insert(qs(e.device)).second) device_->addItem(qs(e.device), qs(e.device));
  };
  // Both signals are needed: a reset follows every filter change, and rows are inserted as the
  // list pages in more entries.
  connect(model_, &QAbstractItemModel::modelReset, this, refreshEmpty);
  connect(model_, &QAbstractItemModel::rowsInserted, this, refreshEmpty);
  connect(model_, &QAbstractItemModel::modelReset, this, addDevices);
  connect(model_, &QAbstractItemModel::rowsInserted, this, addDevices);
  refreshEmpty();
  addDevices();
  connect(kind_, &QComboBox::currentIndexChanged, this, [this] { applyFilter(); });
  connect(device_, &QComboBox::currentIndexChanged, this, [this] { applyFilter(); });
  connect(search_, &QLineEdit::textChanged, this, [this] { applyFilter(); });
  // New entries show when the store changes (they are on disk once its write is).
  const int listener = store_.addListener([self = QPointer<EditLogPage>(this)] {
    if (self) QMetaObject::invokeMethod(self, [self] { if (self) self->applyFilter(); }, Qt::QueuedConnection);
  });
  // Captures the store by reference and the listener id by value, so the listener is removed when
  // the page is destroyed.
  connect(this, &QObject::destroyed, [&store, listener] { store.removeListener(listener); });
  connect(export_, &QPushButton::clicked, this, [this] {
    // The save dialog can run an event loop, during which the page may be deleted. The guard is
    // checked before this is used again.
    QPointer<EditLogPage> guard(this);
    const QString path = platformDialogs().saveFile(this, t("Export CSV"), QStringLiteral("edit-log.csv"));
    if (!guard || path.isEmpty()) return;
    const std::string text = csv();
    // QSaveFile writes to a temporary file and replaces the target only on commit, so an open
    // failure or a short write leaves any existing file as it was.
    QSaveFile file(path);
    QString error;
    if (!file.open(QIODevice::WriteOnly)) {
      error = file.errorString();
    } else if (file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size())) {
      error = file.errorString();
      file.cancelWriting();
    } else if (!file.commit()) {
      error = file.errorString();
    }
    if (!error.isEmpty()) {
      MessageBar::show(this, t("Could not save the CSV files: %1").arg(error));
      return;
    }
    MessageBar::show(this, t("Saved") + QStringLiteral(": ") +
                               QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()));
  });
}

void EditLogPage::applyFilter() {
  LogFilter f;
  // A date that is not set leaves that bound of the filter unset.
  if (from_->date()) f.from = dayText(*from_->date()).toStdString();
  if (to_->date()) f.to = dayText(*to_->date()).toStdString();
  f.kind = kind_->currentData().toString().toStdString();
  f.device = device_->currentData().toString().toStdString();
  f.text = search_->text().trimmed().toStdString();
  store_.flush();  // what was just committed is on disk to be read
  model_->setFilter(std::move(f));
}

std::string EditLogPage::csv() const {
  std::vector<LogEntry> all;
  if (!folder_.empty()) {
    // Export uses its own reader with the list's current filter, 1000 entries at a time until a
    // page comes back empty. The result therefore includes entries the list has not scrolled to
    // yet.
    LogReader reader(folder_, model_->filter());
    for (auto page = reader.next(1000); !page.empty(); page = reader.next(1000))
      all.insert(all.end(), std::make_move_iterator(page.begin()), std::make_move_iterator(page.end()));
  }
  return logCsv(all);
}

FormSheet* showRecordLog(QWidget* screen, const MotorStore& store, const std::string& kind, const std::string& uid) {
  // The model starts without a parent. setParent then hands it to the list, so it is deleted
  // together with the list.
  auto* model = new EditLogModel(folderOf(store));
  LogFilter f;
  f.kind = kind;
  f.uid = uid;
  // An entry for a record without a uid cannot be told apart from others.
  if (!uid.empty()) model->setFilter(f);
  auto* list = new QListView;
  list->setObjectName(QStringLiteral("recordLog.list"));
  list->setAccessibleName(t("History"));
  list->setModel(model);
  list->setWordWrap(true);
  list->setMinimumHeight(320);
  model->setParent(list);
  auto* empty = new QLabel(t("No changes logged yet."));
  empty->setObjectName(QStringLiteral("recordLog.empty"));
  // Visibility is decided once, from the first page; rows fetched later do not change it.
  empty->setVisible(uid.empty() || model->rowCount() == 0);
  FormSheet* sheet = showFormSheet(
      screen, [list, empty](FormSheet&) { return QList<QWidget*>{empty, list}; }, {},
      QStringLiteral("🕘 ") + t("History"));
  sheet->setObjectName(QStringLiteral("recordLog"));
  // The sheet only shows history, so its save button is hidden and is no longer the default button
  // for Enter.
  sheet->saveButton()->hide();
  sheet->saveButton()->setDefault(false);
  return sheet;
}

}  // namespace motors
