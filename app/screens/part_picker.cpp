#include "app/screens/part_picker.h"

#include <QAbstractListModel>
#include <QComboBox>
#include <QCompleter>
#include <QLineEdit>
#include <QListView>

#include <vector>

#include "app/i18n/i18n.h"
#include "app/screens/list_pieces.h"
#include "app/screens/workshop_forms.h"
#include "app/widgets/field_frame.h"
#include "core/format/format.h"
#include "core/store/motor_store.h"

namespace motors {

namespace {

// The free item, then the store's parts as they were when the form opened.
// A label is made the first time something asks for it.
class PartChoices : public QAbstractListModel {
 public:
  PartChoices(const MotorStore& store, QObject* parent) : QAbstractListModel(parent) {
    const auto& parts = store.parts().items();
    ids_.reserve(parts.size());
    labels_.resize(static_cast<qsizetype>(parts.size()) + 1);
    labels_[0] = t("Ad-hoc item (type below)");
    for (const Part& p : parts) ids_.push_back(p.id);
    store_ = &store;
  }

  int rowCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : static_cast<int>(ids_.size()) + 1;
  }

  QVariant data(const QModelIndex& index, int role) const override {
    const int row = index.row();
    if (!index.isValid() || row < 0 || row > static_cast<int>(ids_.size())) return {};
    if (role == Qt::UserRole) return row == 0 ? QVariant() : QVariant::fromValue<qlonglong>(ids_[row - 1]);
    if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
    QString& label = labels_[row];
    if (label.isNull() && row > 0) {
      // A part deleted while the form is open keeps an empty label; saving
      // then names no part the store still has.
      if (const Part* p = store_->parts().byId(ids_[row - 1]))
        label = qs(p->name) + QStringLiteral("  (") + qs(num0(p->stock)) + QLatin1Char(' ') + qs(p->unit) +
                QLatin1Char(')');
      else
        label = QStringLiteral("");
    }
    return label;
  }

 private:
  const MotorStore* store_ = nullptr;
  std::vector<int64_t> ids_;
  mutable QList<QString> labels_;
};

}  // namespace

FormField* partChoiceField(const QString& label, const QString& name, const MotorStore& store) {
  auto* combo = new QComboBox;
  // Sized by the form, never by measuring every part's label.
  combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  combo->setMinimumContentsLength(16);
  // Every row is one line of text: the lists lay thousands out without
  // measuring each (the drop-down's lays itself out again on every font change).
  auto* view = new QListView(combo);
  view->setUniformItemSizes(true);
  combo->setView(view);
  combo->setModel(new PartChoices(store, combo));
  combo->setEditable(true);
  combo->setInsertPolicy(QComboBox::NoInsert);
  auto* completer = new QCompleter(combo->model(), combo);
  completer->setFilterMode(Qt::MatchContains);
  completer->setCaseSensitivity(Qt::CaseInsensitive);
  completer->setCompletionMode(QCompleter::PopupCompletion);
  auto* matches = new QListView;
  matches->setUniformItemSizes(true);
  completer->setPopup(matches);
  combo->setCompleter(completer);
  combo->setCurrentIndex(0);
  // Text that names no part does not stay behind a part it does not name:
  // leaving the field shows the choice that holds.
  QObject::connect(combo->lineEdit(), &QLineEdit::editingFinished, combo, [combo] {
    const QString chosen = combo->itemText(combo->currentIndex());
    if (combo->lineEdit()->text() != chosen) combo->setEditText(chosen);
  });
  // The text a reader meets inside the drop-down is the field itself.
  combo->lineEdit()->setAccessibleName(label);
  return new FormField(new FieldFrame(label, combo), combo, label, name);
}

}  // namespace motors
