/*
 * Opens the online showroom sheet for one vehicle in stock. The build and save callbacks share one
 * ShowroomState through a shared_ptr: build creates the widgets on its first call and on every
 * call returns the rows to show, while save reads the three controls back. Ticking either box
 * makes the sheet refresh, which runs build again, so the pending-link note follows the listed
 * box. The vehicle, the link state and the public link are read once when the sheet opens; save
 * looks the vehicle up again by id.
 */
#include "app/screens/showroom_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QToolButton>

#include <memory>

#include "app/i18n/i18n.h"
#include "app/platform/url_launcher.h"
#include "app/screens/list_pieces.h"
#include "app/screens/vehicle_form_kit.h"
#include "app/shell/motors_app.h"
#include "app/shell/screen_context.h"
#include "app/theme/hud_metrics.h"
#include "app/theme/hud_theme.h"
#include "app/theme/icons.h"
#include "app/widgets/form_sheet.h"
#include "app/widgets/money_field.h"
#include "core/store/motor_store.h"
#include "weblink/motor_sync.h"

namespace motors {

namespace {

// Edge in pixels of the tinted icons on the link row.
constexpr int kIconSize = 18;

// The icon is tinted with the theme's text colour at the parent's device pixel ratio, and its
// tooltip doubles as its accessible name.
QToolButton* iconButton(const char* icon, const QString& tip, const QString& name, QWidget* parent) {
  auto* b = new QToolButton(parent);
  b->setObjectName(name);
  b->setIcon(QIcon(tintedIcon(hudIcon(QString::fromLatin1(icon)), kIconSize, currentHudTheme().colors.text,
                              parent->devicePixelRatioF())));
  b->setToolTip(tip);
  b->setAccessibleName(tip);
  b->setAutoRaise(true);
  return b;
}

// Held by QPointer, so a widget that has been destroyed reads as null; build then sees listed as
// null and creates the widgets again.
struct ShowroomState {
  QPointer<QLabel> notLinked, pending;
  QPointer<QCheckBox> listed, featured;
  QPointer<MoneyField> deposit;
  QPointer<FieldBox> depositBox;
  QPointer<QWidget> linkRow;
};

}  // namespace

FormSheet* showShowroom(ScreenContext& ctx, QWidget* screen, int64_t vehicleId) {
  MotorStore& store = ctx.app.store();
  const Vehicle* v = store.vehicleById(vehicleId);
  // Nothing opens for a missing vehicle or one not in stock; callers get null.
  if (!v || !v->inStock()) return nullptr;
  // The rows are built from this copy as the vehicle stood at opening, while save starts from the
  // record as it stands at saving.
  const Vehicle start = *v;
  const bool linked = ctx.app.sync().linked();
  const QString link = ctx.app.sync().vehicleLink(start);

  auto form = std::make_shared<ShowroomState>();
  auto build = [form, start, linked, link](FormSheet& sheet) -> QList<QWidget*> {
    QWidget* body = sheet.body();
    // listed is null only on the first build or after its widget is gone, so later refreshes reuse
    // the same widgets and only choose rows.
    if (!form->listed) {
      NewFields fresh(sheet.body());
      std::weak_ptr<ShowroomState> weak = form;
      QPointer<FormSheet> sheetPtr = &sheet;
      if (!linked) {
        form->notLinked = textLabel(t("Link the app with your website first (menu → Website link)."),
                                    hud::kSmallSize, hud::kWeightSemiBold, false, body);
        form->notLinked->setObjectName(QStringLiteral("showroom.notLinked"));
        form->notLinked->setWordWrap(true);
        setTextColour(form->notLinked, currentHudTheme().colors.warning);
      }
      auto toggle = [body](const QString& text, const char* name, bool on) {
        auto* box = new QCheckBox(text, body);
        box->setObjectName(QString::fromLatin1(name));
        box->setAccessibleName(text);
        box->setChecked(on);
        return box;
      };
      form->listed = toggle(t("List this vehicle in the online showroom"), "showroom.listed", start.publicOn);
      form->featured = toggle(t("Featured (shown first)"), "showroom.featured", start.featured);
      // The QPointer makes a toggle that arrives after the sheet is gone do nothing.
      auto redraw = [sheetPtr] {
        if (sheetPtr) sheetPtr->refresh();
      };
      QObject::connect(form->listed, &QCheckBox::toggled, body, redraw);
      QObject::connect(form->featured, &QCheckBox::toggled, body, redraw);
      form->deposit =
          formMoneyField(QStringLiteral("showroom.deposit"), t("Booking deposit buyers can pay online (0 = none)"));
      form->deposit->setText(wholeRupees(start.depositAmount, true));
      form->depositBox = new FieldBox(QString(), form->deposit, body);

      // The copy and open row exists only when sync gave a non-empty link; otherwise a listed
      // vehicle shows the pending note instead.
      if (!link.isEmpty()) {
        form->linkRow = new QWidget(body);
        form->linkRow->setObjectName(QStringLiteral("showroom.link"));
        auto* row = new QHBoxLayout(form->linkRow);
        row->setContentsMargins(0, 0, 0, 0);
        QLabel* text = textLabel(link, hud::kSmallSize, QFont::Normal, false, form->linkRow);
        text->setObjectName(QStringLiteral("showroom.linkText"));
        text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        text->setWordWrap(true);
        text->setAccessibleName(link);
        row->addWidget(text, 1);
        QToolButton* copy = iconButton("copy", t("Copy link"), QStringLiteral("showroom.copyLink"), form->linkRow);
        // Both buttons capture the link by value, so they keep working whatever happens to the
        // surrounding locals.
        QObject::connect(copy, &QToolButton::clicked, body, [link] { QApplication::clipboard()->setText(link); });
        row->addWidget(copy);
        QToolButton* open =
            iconButton("zoom_out_map", t("Open link"), QStringLiteral("showroom.openLink"), form->linkRow);
        QObject::connect(open, &QToolButton::clicked, body, [link] { openExternalUrl(QUrl(link)); });
        row->addWidget(open);
      }
      form->pending = textLabel(t("The public link appears after the next sync."), hud::kSmallSize, QFont::Normal,
                                true, body);
      form->pending->setObjectName(QStringLiteral("showroom.pending"));
      form->pending->setWordWrap(true);
      fresh.hide();
    }
    // Rows run notice, toggles, deposit, then the link row or the pending note; an unlinked
    // vehicle with no link and listed ticked shows notLinked, listed, featured, depositBox,
    // pending.
    QList<QWidget*> rows;
    if (form->notLinked) rows << form->notLinked;
    rows << form->listed << form->featured << form->depositBox;
    if (form->linkRow)
      rows << form->linkRow;
    else if (form->listed->isChecked())
      rows << form->pending;
    return rows;
  };
  // Only publicOn, featured and depositAmount are changed on the record read now; a vehicle
  // deleted meanwhile keeps the sheet open with a message, and otherwise the store's save result
  // decides whether it closes.
  auto save = [form, &store, vehicleId](FormSheet& sheet) {
    const Vehicle* stored = store.vehicleById(vehicleId);
    if (!stored) {
      sheet.showMessage(t("This vehicle is no longer in the list."));
      return false;
    }
    Vehicle v = *stored;
    v.publicOn = form->listed->isChecked();
    v.featured = form->featured->isChecked();
    v.depositAmount = form->deposit->value();
    return store.saveVehicle(v);
  };
  FormSheet* sheet = showFormSheet(screen, build, save,
                                   t("Online showroom") + QStringLiteral(" · ") + QString::fromStdString(start.title()));
  sheet->setProperty("formName", QStringLiteral("showroom"));
  askBeforeDiscarding(sheet);
  return sheet;
}

}  // namespace motors
