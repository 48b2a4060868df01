/*
 * Shows a read-only sheet with the shared service and purchase history of a registration, fetched
 * once through MotorSync. A shared HistoryState holds the fetch phase and the widgets that stay
 * put. The build lambda creates the header and the copy row on its first run, and rebuilds only
 * the content for the current phase on each refresh. The vehicleHistory callback sets the phase
 * and refreshes the sheet. The copy button runs copyVehicleHistory and then either closes the
 * sheet or shows the error. Callbacks hold weak_ptr and QPointer handles so they do nothing once
 * the state, sheet or sync is gone.
 */
#include "app/screens/history_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

#include "app/i18n/i18n.h"
#include "app/screens/care_pieces.h"
#include "app/shell/shell_pieces.h"
#include "weblink/motor_sync.h"
#include "app/theme/hud_metrics.h"
#include "app/theme/hud_theme.h"
#include "app/theme/icons.h"
#include "app/widgets/form_sheet.h"
#include "app/widgets/message_bar.h"
#include "core/format/format.h"
#include "core/json/read_rules.h"
#include "core/time/local_date_time.h"

namespace motors {

namespace {

constexpr int kAvatar = 32;
constexpr int kEntryGap = 10;

QString entryTitle(const JsonValue& e) {
  const std::string date = asS(e.find("date"));
  const OptDate when = parseIso(date);
  return QString::fromStdString(dateShort(when)) + QStringLiteral(" · ") +
         QString::fromStdString(asS(e.find("provider_name")));
}

// The parts are the kind, then the km (a string is used as it is, a number goes through num0),
// then the work. A null or missing km and empty work are left out. For example, km "12,300" with
// work "Oil change" gives "Service · 12,300 km · Oil change".
QString entrySubtitle(const JsonValue& e, bool purchase) {
  QStringList parts{purchase ? t("Purchase") : t("Service")};
  const JsonValue* km = e.find("km");
  if (km && !km->isNull()) {
    const std::string text = km->isString() ? km->asString() : num0(asD(km));
    if (!text.empty()) parts << QString::fromStdString(text) + QStringLiteral(" km");
  }
  const std::string work = asS(e.find("work"));
  if (!work.empty()) parts << QString::fromStdString(work);
  return parts.join(QStringLiteral(" · "));
}

QWidget* timelineRow(const JsonValue& e, int index) {
  // Any kind other than "purchase", including a missing one, is shown as a service.
  const bool purchase = asS(e.find("kind")) == "purchase";
  auto* row = new ListRow;
  // The index counts only object entries, because buildContent skips anything else. It is the
  // row's position on screen, not its place in the array.
  row->setObjectName(QStringLiteral("history.entry.%1").arg(index));
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 4, 0, 4);
  line->setSpacing(kEntryGap);
  const QString icon = purchase ? QStringLiteral("price_tag") : QStringLiteral("spanner");
  auto* avatar = new IconAvatar(hudIcon(icon), currentHudTheme().colors.accent, kAvatar, row);
  avatar->setObjectName(QStringLiteral("avatar"));
  avatar->setProperty("icon", icon);
  line->addWidget(avatar, 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  auto* title = textLabel(entryTitle(e), hud::kBodySize, hud::kWeightSemiBold, false, row);
  title->setObjectName(QStringLiteral("title"));
  title->setWordWrap(true);
  auto* subtitle = textLabel(entrySubtitle(e, purchase), hud::kSmallSize, QFont::Normal, true, row);
  subtitle->setObjectName(QStringLiteral("subtitle"));
  subtitle->setWordWrap(true);
  texts->addWidget(title);
  texts->addWidget(subtitle);
  line->addLayout(texts, 1);
  // Screen readers get the title and subtitle joined into one name, since the row itself has no
  // text.
  row->setAccessibleName(title->text() + QStringLiteral(", ") + subtitle->text());
  return row;
}

// What the sheet shows; rebuilt by the sheet's builder when the answer comes.
struct HistoryState {
  // The state starts in Waiting. The fetch callback moves it once, to Answered or to Failed.
  enum class Phase { Waiting, Failed, Answered };
  Phase phase = Phase::Waiting;
  QString failure;
  std::optional<JsonValue> answer;
  // Set while a copy request is outstanding. build reads it to disable the button and show the
  // busy indicator, and the click handler reads it to ignore repeated presses.
  bool copying = false;
  QPointer<QWidget> head;
  QPointer<QWidget> content;
  QPointer<QPushButton> copy;
  QPointer<BusyIndicator> copyBusy;
  QPointer<QWidget> copyRow;
};

// Returns a new parentless widget on every call, for the current phase only. The caller replaces
// the old content with it.
QWidget* buildContent(const HistoryState& st) {
  auto* box = new QWidget;
  box->setObjectName(QStringLiteral("history.content"));
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(kEntryGap);
  switch (st.phase) {
    case HistoryState::Phase::Waiting: {
      auto* busy = new BusyIndicator(box);
      busy->setObjectName(QStringLiteral("history.busy"));
      busy->setAccessibleName(t("Loading…"));
      column->addWidget(busy, 0, Qt::AlignHCenter);
      break;
    }
    case HistoryState::Phase::Failed: {
      // The failure text goes through t(). When the sync gave no message, the text is empty.
      auto* error = textLabel(t(st.failure), hud::kBodySize, QFont::Normal, false, box);
      error->setObjectName(QStringLiteral("history.error"));
      error->setWordWrap(true);
      setTextColour(error, currentHudTheme().colors.danger);
      column->addWidget(error);
      break;
    }
    case HistoryState::Phase::Answered: {
      const JsonValue& answer = *st.answer;
      // An answer whose "shared" flag does not read true shows only a notice. The timeline is not
      // examined.
      if (!asB(answer.find("shared"))) {
        auto* text = textLabel(t("The owner has not shared this vehicle with you."), hud::kBodySize, QFont::Normal,
                               false, box);
        text->setObjectName(QStringLiteral("history.notShared"));
        text->setWordWrap(true);
        column->addWidget(text);
        break;
      }
      const JsonValue* timeline = answer.find("timeline");
      int n = 0;
      if (timeline && timeline->isArray())
        for (const JsonValue& e : timeline->asArray())
          if (e.isObject()) column->addWidget(timelineRow(e, n++));
      if (n == 0) {
        auto* none = textLabel(t("No earlier history."), hud::kBodySize, QFont::Normal, true, box);
        none->setObjectName(QStringLiteral("history.empty"));
        column->addWidget(none);
      }
      break;
    }
  }
  return box;
}

}  // namespace

FormSheet* showSharedHistory(QWidget* screen, MotorSync& sync, const QString& registration) {
  auto state = std::make_shared<HistoryState>();
  QPointer<QWidget> screenRef(screen);
  QPointer<MotorSync> syncRef(&sync);

  auto build = [state, registration, syncRef, screenRef](FormSheet& sheet) -> QList<QWidget*> {
    HistoryState& st = *state;
    // The head and the copy row are built only on the first run, because later refreshes must keep
    // the same button and its connection.
    if (!st.head) {
      auto* head = new QWidget;
      auto* column = new QVBoxLayout(head);
      column->setContentsMargins(0, 0, 0, 0);
      column->setSpacing(4);
      auto* reg = textLabel(registration, hud::kTitleMediumSize, hud::kWeightBold, false, head);
      reg->setObjectName(QStringLiteral("history.reg"));
      auto* note = textLabel(t("From other workshops and dealers, read-only. Bills are never shared."),
                             hud::kSmallSize, QFont::Normal, true, head);
      note->setObjectName(QStringLiteral("history.note"));
      note->setWordWrap(true);
      column->addWidget(reg);
      column->addWidget(note);
      st.head = head;

      st.copyRow = new QWidget(sheet.body());
      // The copy row starts hidden. Later, build returns it only when copying is possible.
      st.copyRow->hide();
      auto* line = new QHBoxLayout(st.copyRow);
      line->setContentsMargins(0, 0, 0, 0);
      st.copy = cardButton(t("Copy the schedule and papers’ dates into my register"), QStringLiteral("history.copy"),
                           "outlined", st.copyRow);
      st.copyBusy = new BusyIndicator(st.copyRow);
      st.copyBusy->setObjectName(QStringLiteral("history.copyBusy"));
      st.copyBusy->setAccessibleName(t("Copying…"));
      line->addWidget(st.copy, 1);
      line->addWidget(st.copyBusy);
      std::weak_ptr<HistoryState> weak = state;
      // The connection's context is the sheet, so the handler goes away with the sheet. This keeps
      // the captured sheet reference valid whenever the handler runs.
      QObject::connect(st.copy, &QPushButton::clicked, &sheet, [weak, registration, syncRef, screenRef, &sheet] {
        auto s = weak.lock();
        if (!s || s->copying || !syncRef) return;
        s->copying = true;
        // This refresh makes build disable the button and show the busy indicator before the
        // request goes out.
        sheet.refresh();
        QPointer<FormSheet> sheetRef(&sheet);
        // The answer can arrive after the sheet has closed, so this callback uses only the
        // QPointer handles and the weak state.
        syncRef->copyVehicleHistory(registration, [weak, sheetRef, screenRef](const std::optional<QString>& message) {
          auto s2 = weak.lock();
          if (s2) s2->copying = false;
          QWidget* where = sheetRef ? static_cast<QWidget*>(sheetRef.data()) : screenRef.data();
          // No message means the copy worked: the sheet closes and "Copied" appears on the screen
          // underneath. A failure leaves the sheet open, re-enables the button through refresh,
          // and shows the message on the sheet.
          if (!message && sheetRef) {
            sheetRef->accept();
            where = screenRef.data();
          } else if (sheetRef) {
            sheetRef->refresh();
          }
          if (where) MessageBar::show(where, message ? t(*message) : t("Copied"));
        });
      });
    }
    // The old content is deleted later rather than at once, since it may still be in the sheet's
    // layout when build runs.
    if (st.content) st.content->deleteLater();
    st.content = buildContent(st);
    // Copying is offered only for an answer the owner has shared. While the state is Waiting or
    // Failed, the row is left out of the list.
    const bool canCopy = st.phase == HistoryState::Phase::Answered && asB(st.answer->find("shared"));
    st.copy->setEnabled(!st.copying);
    st.copyBusy->setVisible(st.copying);
    QList<QWidget*> out{st.head.data(), st.content.data()};
    if (canCopy) out << st.copyRow.data();
    return out;
  };

  FormSheet* sheet = showFormSheet(screen, build, {}, QStringLiteral("📜 ") + t("Earlier history (shared by the owner)"));
  sheet->setObjectName(QStringLiteral("history"));
  // Nothing to save: the sheet only shows, and Esc or a click outside closes it.
  sheet->saveButton()->hide();
  // Without this, pressing Return could press the hidden save button.
  sheet->saveButton()->setDefault(false);

  QPointer<FormSheet> sheetRef(sheet);
  std::weak_ptr<HistoryState> weak = state;
  // The callback stores the JSON on success. Otherwise it stores the message, or an empty one if
  // there is none. It then refreshes the sheet so build shows the new phase. If the sheet or state
  // is already gone, it returns without doing anything.
  sync.vehicleHistory(registration, [weak, sheetRef](const std::optional<JsonValue>& answer,
                                                     const std::optional<QString>& message) {
    auto st = weak.lock();
    if (!st || !sheetRef) return;
    if (answer) {
      st->phase = HistoryState::Phase::Answered;
      st->answer = answer;
    } else {
      st->phase = HistoryState::Phase::Failed;
      st->failure = message.value_or(QString());
    }
    sheetRef->refresh();
  });
  return sheet;
}

}  // namespace motors
