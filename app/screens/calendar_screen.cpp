/*
 * Shows the store's agenda for the current moment, flattened into one list: a dated heading for
 * each day, followed by that day's entries. addItems builds each line by its index, and the key
 * lambda gives each line a CardKey made from the fields it displays. Activating an entry does
 * different things by its source: a care entry opens the care editor, while appointment and return
 * entries switch to their tab.
 */
#include "app/screens/calendar_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <memory>

#include "app/i18n/i18n.h"
#include "app/screens/care_form.h"
#include "app/screens/care_pieces.h"
#include "app/shell/motors_app.h"
#include "app/shell/screen_context.h"
#include "app/theme/hud_metrics.h"
#include "app/theme/hud_theme.h"
#include "app/theme/icons.h"
#include "app/widgets/empty_state.h"
#include "core/care/agenda.h"
#include "core/format/format.h"
#include "core/store/motor_store.h"

namespace motors {

namespace {

constexpr int kRowGap = 8;
constexpr int kAvatar = 36;
constexpr int kHeadingTop = 10;

// Blue, and any colour the switch does not list, use the accent colour.
QColor entryColour(AgendaEntry::Colour c) {
  const HudPalette& pal = currentHudTheme().colors;
  switch (c) {
    case AgendaEntry::Colour::Red: return pal.danger;
    case AgendaEntry::Colour::Amber: return pal.warning;
    case AgendaEntry::Colour::Gold: return pal.gold;
    case AgendaEntry::Colour::Blue: break;
  }
  return pal.accent;
}

// Calendar, and any icon the switch does not list, use the calendar icon.
QString entryIcon(AgendaEntry::Icon i) {
  switch (i) {
    case AgendaEntry::Icon::Shield: return QStringLiteral("shield");
    case AgendaEntry::Icon::Return: return QStringLiteral("undo");
    case AgendaEntry::Icon::Calendar: break;
  }
  return QStringLiteral("calendar");
}

// One line of the agenda: a day's heading or one of its entries.
struct AgendaLine {
  // Both pointers point into the days vector that fill keeps alive.
  const AgendaDay* day = nullptr;
  const AgendaEntry* entry = nullptr;  // null for the heading
};

}  // namespace

CalendarScreen::CalendarScreen(ScreenContext& ctx, QWidget* parent)
    : ListScreen(ctx, QStringLiteral("calendar"), parent), ctx_(ctx) {}

void CalendarScreen::fill(QVBoxLayout* column) {
  // days and lines are shared with the lambdas handed to addItems. Because lines point into days,
  // days must live at least as long, and it is never resized after the lines are built.
  auto days = std::make_shared<std::vector<AgendaDay>>(agenda(store(), LocalDateTime::now()));
  if (days->empty()) {
    auto* empty = new EmptyState(hudIcon(QStringLiteral("calendar")), t("Nothing in the next 30 days."));
    empty->setObjectName(pieceName(QStringLiteral("empty")));
    column->addWidget(empty);
    return;
  }
  // For example, two days with 2 and 1 entries give five lines: heading, entry, entry, heading,
  // entry.
  auto lines = std::make_shared<std::vector<AgendaLine>>();
  for (const AgendaDay& d : *days) {
    lines->push_back({&d, nullptr});
    for (const AgendaEntry& e : d.entries) lines->push_back({&d, &e});
  }
  // A heading's key holds the day, the today flag and whether it is first, since the first heading
  // has no top margin. An entry's key holds the day, source, record id, colour and a hash of its
  // untranslated text.
  auto key = [lines](int i) -> CardKey {
    const AgendaLine& line = (*lines)[static_cast<size_t>(i)];
    const uint64_t day = static_cast<uint64_t>(line.day->date.dayNumber());
    if (!line.entry) return {0, day, line.day->today ? 1u : 0u, static_cast<uint64_t>(i == 0)};
    const AgendaEntry& e = *line.entry;
    return {1, day, static_cast<uint64_t>(e.source), static_cast<uint64_t>(e.recordId),
            static_cast<uint64_t>(e.colour), qHash(qs(e.text()))};
  };
  addItems(column, static_cast<int>(lines->size()), kRowGap, [this, days, lines](int i) -> QWidget* {
    const AgendaLine& line = (*lines)[static_cast<size_t>(i)];
    if (!line.entry) {
      QString text = qs(dateShort(line.day->date));
      if (line.day->today) text = t("Today") + QStringLiteral(" · ") + text;
      auto* heading = textLabel(text, hud::kTitleMediumSize, hud::kWeightBold);
      heading->setObjectName(pieceName(QStringLiteral("day.%1").arg(i)));
      heading->setProperty("calendarHeading", true);
      // Every heading except the first gets extra space above it, separating it from the previous
      // day.
      heading->setContentsMargins(0, i == 0 ? 0 : kHeadingTop, 0, 0);
      heading->setAccessibleName(text);
      return heading;
    }
    const AgendaEntry& e = *line.entry;
    const QColor colour = entryColour(e.colour);
    auto* card = new OpenableCard;
    card->setObjectName(pieceName(QStringLiteral("entry.%1").arg(i)));
    card->setProperty("recordId", QVariant::fromValue<qlonglong>(e.recordId));
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(hud::kPanelPadding, 10, hud::kPanelPadding, 10);
    row->setSpacing(12);
    const QString icon = entryIcon(e.icon);
    auto* avatar = new IconAvatar(hudIcon(icon), colour, kAvatar, card);
    avatar->setObjectName(QStringLiteral("avatar"));
    avatar->setProperty("icon", icon);
    row->addWidget(avatar);
    // The shown text is translated, while the key hashes the untranslated text.
    auto* text = textLabel(qs(e.text(translateUtf8)), hud::kBodySize, hud::kWeightSemiBold, false, card);
    text->setObjectName(QStringLiteral("text"));
    text->setWordWrap(true);
    row->addWidget(text, 1);
    card->setAccessibleName(text->text());

    const int64_t id = e.recordId;
    const AgendaEntry::Source source = e.source;
    // Appointment and return entries only switch tabs and do nothing when showTab is unset; care
    // entries open the editor on the record id.
    connect(card, &OpenableCard::activated, this, [this, id, source] {
      switch (source) {
        case AgendaEntry::Source::Care:
          editCare(this, store(), id);
          break;
        case AgendaEntry::Source::Appointment:
          if (ctx_.showTab) ctx_.showTab(QStringLiteral("Appointments"));
          break;
        case AgendaEntry::Source::Return:
          if (ctx_.showTab) ctx_.showTab(QStringLiteral("Vehicles"));
          break;
      }
    });
    // The card action emits activated, so it takes the same path as a direct activation.
    setCardAction(card, [card] { emit card->activated(); });
    addToList(card);
    return card;
  }, key);
}

QWidget* createCalendarScreen(ScreenContext& ctx) { return new CalendarScreen(ctx); }

}  // namespace motors
