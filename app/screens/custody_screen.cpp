/*
 * Builds the custody register screen and two dialogs about one vehicle. CustodyScreen puts one
 * clickable card per vehicle from custodyRegister into a scrolling column, and it throws away and
 * rebuilds the whole column each time the store model signals a change. Each card carries its
 * vehicle id as a dynamic property. The screen's event filter reads that id back on a click or on
 * Return, Enter or Space, and opens showCustodyNote. That note dialog offers Copy and Print.
 * askReturnVehicle asks for an optional note and then calls the store's returnVehicle. Both
 * dialogs delete themselves when closed, and both return null when the id no longer finds a
 * vehicle.
 */
#include "app/screens/custody_screen.h"

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QTextDocument>
#include <QVBoxLayout>

#include "app/i18n/i18n.h"
#include "app/papers/shop_papers.h"
#include "app/platform/dialogs.h"
#include "app/screens/list_pieces.h"
#include "app/screens/vehicle_form_kit.h"
#include "app/shell/motors_app.h"
#include "app/shell/screen_context.h"
#include "app/shell/store_model.h"
#include "app/theme/hud_metrics.h"
#include "app/theme/hud_theme.h"
#include "app/theme/icons.h"
#include "app/widgets/empty_state.h"
#include "app/widgets/form_guards.h"
#include "app/widgets/message_bar.h"
#include "core/store/motor_store.h"
#include "core/vehicles/custody.h"

namespace motors {

namespace {

constexpr int kCardGap = 12;
constexpr int kLineGap = 2;
constexpr int kIconSize = 18;
constexpr int kNoteWidth = 560;
constexpr int kNoteHeight = 480;
constexpr int kDialogMinWidth = 360;

// Reads the current theme's palette on every call, so a theme switch shows up the next time a card
// or dialog is built.
const HudPalette& colours() { return currentHudTheme().colors; }

// Callback handed to the core custody text builders so that their English phrases come back in the
// current language as std::string.
std::string translated(const std::string& english) { return t(english).toStdString(); }

// The object name lets each button be found by name, and the text doubles as its accessible name.
// A null variant leaves hudVariant unset, as the Copy button does.
QPushButton* dialogButton(const QString& text, const QString& name, const char* variant, QWidget* parent) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(name);
  b->setAccessibleName(text);
  if (variant) b->setProperty("hudVariant", QString::fromLatin1(variant));
  return b;
}

}  // namespace

// The scroll area sizes its body to the viewport width and never scrolls sideways, so long card
// text has to wrap instead of widening the page.
CustodyScreen::CustodyScreen(ScreenContext& ctx, QWidget* parent) : QWidget(parent), ctx_(ctx) {
  setObjectName(QStringLiteral("custody"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("custody.scroll"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* body = new QWidget;
  body->setAutoFillBackground(false);
  column_ = new QVBoxLayout(body);
  column_->setContentsMargins(hud::kPanelPadding, hud::kPanelPadding, hud::kPanelPadding, hud::kPanelPadding);
  column_->setSpacing(kCardGap);
  scroll->setWidget(body);
  scroll->viewport()->setAutoFillBackground(false);
  outer->addWidget(scroll);
  // Every store change rebuilds all cards. The direct rebuild below fills the screen before any
  // change arrives.
  connect(&ctx_.app.model(), &StoreModel::changed, this, &CustodyScreen::rebuild);
  rebuild();
}

// Keeps only widgets that carry a vehicleId property. This skips the empty-state widget, and it
// skips the trailing stretch, whose layout item has no widget.
QList<QWidget*> CustodyScreen::cards() const {
  QList<QWidget*> out;
  for (int i = 0; i < column_->count(); ++i)
    if (QWidget* w = column_->itemAt(i)->widget(); w && w->property("vehicleId").isValid()) out << w;
  return out;
}

void CustodyScreen::rebuild() {
  // Empties the column, including the stretch added by the previous rebuild. Without this, cards
  // and stretches would pile up on every model change.
  while (QLayoutItem* item = column_->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      // Off the tree at once, deleted once the event that led here is done.
      w->hide();
      w->setParent(nullptr);
      w->deleteLater();
    }
    // takeAt hands the layout item to the caller, so the wrapper is deleted here while its widget
    // goes through deleteLater above.
    delete item;
  }
  const MotorStore& store = ctx_.app.store();
  const HudPalette& pal = colours();
  // One timestamp for the whole rebuild, so the card lines and the overdue chip all judge against
  // the same moment.
  const LocalDateTime now = LocalDateTime::now();
  const auto vehicles = custodyRegister(store.vehicles().items(), now);
  // With no vehicles, the empty state is added and the loop adds nothing. The stretch is still
  // appended after it.
  if (vehicles.empty()) {
    auto* empty = new EmptyState(hudIcon(QStringLiteral("person")), t("No consignment vehicles in custody."));
    empty->setObjectName(QStringLiteral("custody.empty"));
    column_->addWidget(empty);
  }
  int index = 0;
  for (const Vehicle* v : vehicles) {
    auto* card = new ListCard;
    card->setObjectName(QStringLiteral("custody.card.%1").arg(index++));
    // This property is the marker that cards() and eventFilter() look for. It is stored as
    // qlonglong so that toLongLong() reads the id back whole.
    card->setProperty("vehicleId", QVariant::fromValue<qlonglong>(v->id));
    card->setCursor(Qt::PointingHandCursor);
    // Clicks and keys on the card reach this screen's eventFilter, so ListCard needs no handler of
    // its own.
    card->installEventFilter(this);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(hud::kPanelPadding, hud::kPanelPadding, hud::kPanelPadding, hud::kPanelPadding);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(kLineGap);
    const QString title = QString::fromStdString(custodyCardTitle(*v));
    QLabel* head = textLabel(title, hud::kTitleMediumSize, hud::kWeightHeavy, false, card);
    head->setObjectName(QStringLiteral("title"));
    head->setWordWrap(true);
    texts->addWidget(head);
    QStringList spoken{title};
    int n = 0;
    for (const std::string& line : custodyCardLines(*v, now, &translated)) {
      QLabel* l = textLabel(QString::fromStdString(line), hud::kSmallSize, QFont::Normal, true, card);
      l->setObjectName(QStringLiteral("line.%1").arg(n++));
      l->setWordWrap(true);
      texts->addWidget(l);
      spoken << l->text();
    }
    // Stretch factor 1 gives the texts all spare width, which pushes the chip to the right edge.
    row->addLayout(texts, 1);
    if (custodyOverdue(*v, now)) {
      auto* chip = new StatusBadge(t("Overdue"), pal.danger, card);
      chip->setObjectName(QStringLiteral("overdue"));
      chip->setAccessibleName(t("Overdue"));
      row->addWidget(chip, 0, Qt::AlignTop);
      spoken << t("Overdue");
    }
    card->setAccessibleName(spoken.join(QStringLiteral(", ")));
    column_->addWidget(card);
  }
  // Keeps the cards packed at the top when they don't fill the viewport.
  column_->addStretch(1);
}

// Only widgets with a vehicleId count as cards. A mouse release opens the note, and so does a key
// press of Return, Enter or Space. The event is consumed only when a note opens; everything else
// goes to the base filter.
bool CustodyScreen::eventFilter(QObject* watched, QEvent* event) {
  auto* card = qobject_cast<QWidget*>(watched);
  if (card && card->property("vehicleId").isValid()) {
    bool open = event->type() == QEvent::MouseButtonRelease;
    if (event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      open = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space;
    }
    if (open) {
      // The id is read from the card at event time, so it always matches the vehicle the card was
      // built for.
      showCustodyNote(ctx_, this, card->property("vehicleId").toLongLong());
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

QWidget* createCustodyScreen(ScreenContext& ctx) { return new CustodyScreen(ctx); }

// Returns null without showing anything when the id no longer finds a vehicle. Otherwise the note
// text is built once, at open time, and that same string is both displayed and copied.
QDialog* showCustodyNote(ScreenContext& ctx, QWidget* screen, int64_t vehicleId) {
  const MotorStore& store = ctx.app.store();
  const Vehicle* v = store.vehicleById(vehicleId);
  if (!v) return nullptr;
  const QString note =
      QString::fromStdString(custodyNoteText(store, *v, LocalDateTime::now(), &translated));

  // The dialog is parented to the screen's top-level window. With no screen it is a parentless
  // window.
  QWidget* window = screen ? screen->window() : nullptr;
  auto* dialog = new QDialog(window);
  dialog->setObjectName(QStringLiteral("custodyNote"));
  // The dialog deletes itself after Close, Copy or any other close, so callers must not use the
  // returned pointer after that.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowTitle(t("Custody note"));
  dialog->setAccessibleName(t("Custody note"));
  dialog->resize(kNoteWidth, kNoteHeight);
  auto* column = new QVBoxLayout(dialog);
  column->setContentsMargins(hud::kPanelPadding, hud::kPanelPadding, hud::kPanelPadding, hud::kPanelPadding);
  QLabel* title = new QLabel(t("Custody note"), dialog);
  title->setObjectName(QStringLiteral("custodyNote.title"));
  applyTextRole(title, TextRole::TitleLarge);
  column->addWidget(title);
  auto* text = new QPlainTextEdit(note, dialog);
  text->setObjectName(QStringLiteral("custodyNote.text"));
  text->setReadOnly(true);
  // Read-only but still selectable, so a part of the note can be copied by hand.
  text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  text->setAccessibleName(t("Custody note"));
  column->addWidget(text, 1);

  auto* buttons = new QHBoxLayout;
  QPushButton* print = dialogButton(t("Print"), QStringLiteral("custodyNote.print"), "outlined", dialog);
  print->setIcon(QIcon(tintedIcon(hudIcon(QStringLiteral("receipt")), kIconSize, colours().primary,
                                  dialog->devicePixelRatioF())));
  buttons->addWidget(print);
  buttons->addStretch(1);
  QPushButton* close = dialogButton(t("Close"), QStringLiteral("custodyNote.close"), "text", dialog);
  buttons->addWidget(close);
  QPushButton* copy = dialogButton(t("Copy"), QStringLiteral("custodyNote.copy"), nullptr, dialog);
  copy->setIcon(QIcon(tintedIcon(hudIcon(QStringLiteral("copy")), kIconSize, colours().onPrimary,
                                 dialog->devicePixelRatioF())));
  // Copy is the default button, so pressing Enter in the dialog copies the note and closes it.
  copy->setDefault(true);
  buttons->addWidget(copy);
  column->addLayout(buttons);

  QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::reject);
  // Guarded pointer: if the window is destroyed before Copy is clicked, the confirmation message
  // is skipped.
  QPointer<QWidget> messageHost = window;
  QObject::connect(copy, &QPushButton::clicked, dialog, [dialog, note, messageHost] {
    QApplication::clipboard()->setText(note);
    // The dialog closes before the message is shown, which is why the message is sent to the
    // window rather than to the dialog.
    dialog->accept();
    if (messageHost) showMessage(messageHost, t("Copied — paste it in WhatsApp or a document to print."));
  });
  // Only the store's address is captured, and the print handlers use it after this function
  // returns. The store therefore has to outlive the dialog.
  const MotorStore* printStore = &ctx.app.store();
  QObject::connect(print, &QPushButton::clicked, dialog, [dialog, printStore, vehicleId] {
    // Shared ownership keeps the printer alive after this click handler returns, for as long as
    // the accepted handler that also captures it exists.
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    // One file per note: the next one never lands on the last.
    preparePrintDialog(*printer, QStringLiteral("vehicle-%1-custody-note").arg(vehicleId));
    printer->setPageLayout(paperPageLayout(PaperWidth::A4));
    // Opened with open() rather than exec(), so the printer choice arrives through the accepted
    // signal.
    auto* ask = new QPrintDialog(printer.get(), dialog);
    ask->setObjectName(QStringLiteral("custodyNote.printDialog"));
    ask->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(ask, &QDialog::accepted, dialog, [printer, printStore, vehicleId, dialog] {
      // The shop's own paper: the note under the shop's name, logo, address and GSTIN.
      QTextDocument doc;
      QString error;
      // The printed paper is rebuilt from the store by vehicle id at print time, unlike the
      // dialog's text. On failure the error is shown on the note dialog and nothing is printed.
      if (!buildPaperDocument(*printStore, PaperKind::CustodyNote, vehicleId, PaperWidth::A4, doc, &error)) {
        showMessage(dialog, error);
        return;
      }
      // Lays the document out for the chosen printer before printing it.
      layOutForDevice(doc, *printer);
      doc.print(printer.get());
    });
    ask->open();
  });
  // Focus starts in the note text, while Enter still triggers the default Copy button.
  text->setFocus();
  dialog->open();
  return dialog;
}

// Uses the same null check as showCustodyNote. Cancel rejects the dialog without touching the
// store.
QDialog* askReturnVehicle(ScreenContext& ctx, QWidget* screen, int64_t vehicleId) {
  MotorStore& store = ctx.app.store();
  if (!store.vehicleById(vehicleId)) return nullptr;
  auto* dialog = new QDialog(screen ? screen->window() : nullptr);
  dialog->setObjectName(QStringLiteral("returnVehicle"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowTitle(t("Return to owner"));
  dialog->setAccessibleName(t("Return to owner"));
  dialog->setMinimumWidth(kDialogMinWidth);
  auto* column = new QVBoxLayout(dialog);
  column->setContentsMargins(hud::kPanelPadding, hud::kPanelPadding, hud::kPanelPadding, hud::kPanelPadding);
  QLabel* title = new QLabel(t("Return to owner"), dialog);
  applyTextRole(title, TextRole::TitleLarge);
  column->addWidget(title);
  QLineEdit* note = formLineEdit(QStringLiteral("returnVehicle.note"), t("Note (optional)"));
  capText(note, kNoteChars);
  column->addWidget(new FieldBox(t("Note (optional)"), note, dialog));
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  QPushButton* cancel = dialogButton(t("Cancel"), QStringLiteral("returnVehicle.cancel"), "text", dialog);
  QPushButton* ret = dialogButton(t("Return"), QStringLiteral("returnVehicle.return"), "danger", dialog);
  ret->setDefault(true);
  buttons->addWidget(cancel);
  buttons->addWidget(ret);
  column->addLayout(buttons);
  QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  // The store is captured by reference, so it must outlive the dialog. The note is read when
  // Return is clicked, and an empty note still returns the vehicle.
  QObject::connect(ret, &QPushButton::clicked, dialog, [dialog, note, &store, vehicleId] {
    store.returnVehicle(vehicleId, note->text().toStdString());
    dialog->accept();
  });
  // With focus in the note field and Return as the default button, typing a note and pressing
  // Enter hands the vehicle back.
  note->setFocus();
  dialog->open();
  return dialog;
}

}  // namespace motors
