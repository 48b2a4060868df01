/*
 * Builds the add-expense sheet with category, amount, date and an optional note. On save, the
 * amount is checked on its own; if it passes, an Expense is stored with the category key, the
 * amount, a date and the note.
 */
#include "app/screens/expense_form.h"

#include <QComboBox>

#include "app/i18n/i18n.h"
#include "app/screens/list_pieces.h"
#include "app/screens/workshop_forms.h"
#include "app/widgets/date_pick_row.h"
#include "app/widgets/form_guards.h"
#include "app/widgets/form_sheet.h"
#include "core/format/format.h"
#include "core/store/motor_store.h"
#include "core/workshop/buying.h"
#include "core/records/field_checks.h"

namespace motors {

FormSheet* openExpenseForm(QWidget* screen, MotorStore& store) {
  QList<std::pair<QString, QVariant>> categories;
  // The stored category is the raw key, and the choice shows its translated, capitalised form.
  for (const char* c : kExpenseCategories) categories.append({t(capWord(c)), QString::fromLatin1(c)});
  auto* category = choiceField(t("Category"), QStringLiteral("expense.category"), categories, 0);
  auto* amount = moneyField(t("Amount"), QStringLiteral("expense.amount"));
  // "today" is fixed when the form opens, and the date field starts on it.
  const LocalDateTime opened = LocalDateTime::now();
  const QDate today(opened.year(), opened.month(), opened.day());
  auto* date = dateField(t("Date"), QStringLiteral("expense.date"), today);
  auto* note = textField(t("Note (optional)"), QStringLiteral("expense.note"), {}, kNoteChars);
  const QList<FormField*> fields{category, amount, date, note};
  const QList<QWidget*> rows(fields.begin(), fields.end());
  return openFormSheet(screen, t("Add expense"), rows, fields, [=, &store]() {
    const double value = fieldNumber(amount);
    // Only the amount is put into the Expense that gets checked, and any problem found is shown
    // under the amount field.
    Expense typed;
    typed.amount = value;
    if (const FieldCheck problem = checkExpense(typed)) {
      amount->setError(t(problem->message.data()));
      return false;
    }
    Expense e;
    e.category = category->combo()->currentData().toString().toStdString();
    e.amount = value;
    // A date left as it was keeps the time too; a picked day is that day.
    const auto* row = date->findChild<DatePickRow*>() ? date->findChild<DatePickRow*>() : nullptr;
    const std::optional<QDate> picked = row ? row->date() : std::nullopt;
    // Example: the form opens on day D. Leaving D, or picking D again, saves the time of saving.
    // Picking D-1 saves fromParts with that year, month and day.
    if (picked && *picked != today)
      e.onDate = LocalDateTime::fromParts(picked->year(), picked->month(), picked->day());
    else
      e.onDate = LocalDateTime::now();
    e.note = optionalText(note);
    store.addExpense(e);
    return true;
  });
}

}  // namespace motors
