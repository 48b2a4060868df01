/*
 * Shows the shop profile sheet. It holds the logo, the name, tagline, phone, address and GSTIN,
 * the dealer's UPI ID and authorisation certificate with its validity date, and the GST settings
 * section. Every edit goes into one shared ProfileForm. Build makes the widgets on its first call
 * and returns them as rows in a fixed order. Save checks the dealer fields and the GST section
 * first. Only when both pass does it write the dealer details, then the profile and then the GST
 * profile. The choose and remove buttons change only the form's logo string and its preview.
 */
#include "app/screens/shop_settings.h"

#include <QDate>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include <memory>

#include "app/i18n/i18n.h"
#include "app/platform/image_picker.h"
#include "app/screens/shop_settings_gst.h"
#include "app/theme/hud_theme.h"
#include "app/theme/icons.h"
#include "app/widgets/field_frame.h"
#include "app/widgets/form_sheet.h"
#include "app/widgets/logo_avatar.h"
#include "app/widgets/date_pick_row.h"
#include "core/payments/upi.h"
#include "core/store/motor_store.h"

namespace motors {

namespace {

constexpr int kPreviewRadius = 34;
constexpr int kPreviewIcon = 30;
constexpr int kButtonIcon = 18;
constexpr int kLogoRowGap = 12;

// Tints the named icon to the theme's primary colour at the owner's device pixel ratio, so it
// renders sharply on high-density screens.
QIcon buttonIcon(const char* name, QWidget* owner) {
  return QIcon(tintedIcon(hudIcon(QString::fromLatin1(name)), kButtonIcon, currentHudTheme().colors.primary,
                          owner->devicePixelRatioF()));
}

QString fromStd(const std::string& s) { return QString::fromStdString(s); }

// The working copy of the profile while the sheet is open. Nothing reaches the
// store before Save.
struct ProfileForm {
  QString logo;
  QPointer<QWidget> logoRow;
  QPointer<LogoAvatar> preview;
  QPointer<QPushButton> remove;
  QPointer<QLineEdit> name, tagline, phone, address, gstin;
  QList<QPointer<FieldFrame>> frames;
  // The dealer's own details: UPI ID and authorisation certificate.
  QPointer<QLineEdit> upi, authCert;
  QPointer<DatePickRow> authTill;
  QPointer<QLabel> dealerError;
  QList<QPointer<QWidget>> dealerFields;
  QPointer<GstSettingsSection> gst;

  // Needs preview and remove to exist already. The remove button shows only while a logo is set.
  void showLogo() {
    preview->setLogo(logo);
    remove->setVisible(!logo.isEmpty());
  }
};

// Fills a line edit with the stored value and names it for lookup.
QLineEdit* textField(const char* objectName, const std::string& value) {
  auto* edit = new QLineEdit(fromStd(value));
  edit->setObjectName(QString::fromLatin1(objectName));
  return edit;
}

// ---- the dealer's own details ----

void buildDealerFields(ProfileForm& form, const MotorStore& store, FormSheet& sheet) {
  form.upi = textField("shopSettings.upi", store.shopUpiId());
  form.upi->setPlaceholderText(QStringLiteral("name@bank"));
  form.upi->setAccessibleName(t("UPI ID (optional)"));
  form.authCert = textField("shopSettings.authCert", store.authCertNo());
  form.authCert->setAccessibleName(t("Dealer authorisation certificate no."));
  std::optional<QDate> till;
  // A stored date is copied into a QDate part by part. With no stored date, till stays empty and
  // the row starts blank.
  if (const OptDate& d = store.authValidTill()) till = QDate(d->year(), d->month(), d->day());
  // The row shows what it is given: a picked date is handed back to it.
  auto row = std::make_shared<QPointer<DatePickRow>>();
  auto* tillRow = new DatePickRow(t("Authorisation valid till"), till, [row](const QDate& d) {
    if (*row) (*row)->setDate(d);
  }, sheet.body());
  *row = tillRow;
  tillRow->setObjectName(QStringLiteral("shopSettings.authValidTill"));
  tillRow->setAccessibleName(t("Authorisation valid till"));
  form.authTill = tillRow;
  form.dealerError = new QLabel(sheet.body());
  form.dealerError->setObjectName(QStringLiteral("shopSettings.dealerError"));
  form.dealerError->setWordWrap(true);
  form.dealerError->setStyleSheet(QStringLiteral("color: %1").arg(currentHudTheme().colors.danger.name()));
  form.dealerError->hide();
  // The rows run in this order: UPI field, certificate field, date row, error label. The hidden
  // error label sits under the fields it reports on.
  form.dealerFields = {QPointer<QWidget>(new FieldFrame(t("UPI ID (optional)"), form.upi)),
                       QPointer<QWidget>(new FieldFrame(t("Dealer authorisation certificate no."), form.authCert)),
                       QPointer<QWidget>(tillRow), QPointer<QWidget>(form.dealerError.data())};
}

// A blank UPI ID is accepted. Otherwise it must pass isUpiId, or the error is shown and spoken,
// and focus moves to the field.
bool dealerFieldsValid(ProfileForm& form) {
  const std::string upi = form.upi->text().trimmed().toStdString();
  if (!upi.empty() && !isUpiId(upi)) {
    form.dealerError->setText(t("Enter the UPI ID as name@bank, or leave it blank."));
    form.dealerError->setAccessibleName(form.dealerError->text());
    form.dealerError->show();
    form.upi->setFocus();
    return false;
  }
  // Hides an error left from an earlier refused save.
  form.dealerError->hide();
  return true;
}

void saveDealerFields(const ProfileForm& form, MotorStore& store) {
  OptDate till;
  // A picked date is stored as a LocalDateTime built from its parts, and a cleared row stores an
  // empty date.
  if (auto d = form.authTill->date()) till = LocalDateTime::fromParts(d->year(), d->month(), d->day());
  store.saveDealerProfile(form.upi->text().trimmed().toStdString(), form.authCert->text().trimmed().toStdString(),
                          till);
}

}  // namespace

void showShopSettings(QWidget* screen, MotorStore& store) {
  auto form = std::make_shared<ProfileForm>();
  // The logo is read once when the sheet opens. After that, only the working copy changes until
  // save.
  form->logo = fromStd(store.shopLogo());

  auto build = [form, &store](FormSheet& sheet) -> QList<QWidget*> {
    // Widgets are made on the first build only, and later calls return the same rows.
    if (!form->logoRow) {
      auto* row = new QWidget(sheet.body());
      row->setObjectName(QStringLiteral("shopSettings.logoRow"));
      auto* line = new QHBoxLayout(row);
      line->setContentsMargins(0, 0, 0, 0);
      line->setSpacing(kLogoRowGap);
      form->preview = new LogoAvatar(kPreviewRadius, kPreviewIcon, row);
      form->preview->setObjectName(QStringLiteral("shopSettings.logo"));
      line->addWidget(form->preview);

      auto* choose = new QPushButton(buttonIcon("image", row), t("Choose logo"), row);
      choose->setObjectName(QStringLiteral("shopSettings.chooseLogo"));
      choose->setProperty("hudVariant", QStringLiteral("outlined"));
      line->addWidget(choose);

      form->remove = new QPushButton(buttonIcon("delete", row), t("Remove logo"), row);
      form->remove->setObjectName(QStringLiteral("shopSettings.removeLogo"));
      form->remove->setProperty("hudVariant", QStringLiteral("text"));
      line->addWidget(form->remove);
      line->addStretch(1);
      form->logoRow = row;

      // The form outlives neither the sheet nor its widgets: capture it weakly.
      std::weak_ptr<ProfileForm> weak = form;
      // The form is locked only after the picker returns, since the sheet may have closed while it
      // was open. A cancelled pick leaves the logo as it was.
      QObject::connect(choose, &QPushButton::clicked, &sheet, [weak, &sheet] {
        std::optional<std::string> picked = pickImageBase64(&sheet, false);
        auto f = weak.lock();
        if (!f || !picked) return;  // cancelled: nothing changes, nothing to say
        f->logo = fromStd(*picked);
        f->showLogo();
      });
      QObject::connect(form->remove, &QPushButton::clicked, &sheet, [weak] {
        if (auto f = weak.lock()) {
          f->logo.clear();
          f->showLogo();
        }
      });

      form->name = textField("shopSettings.name", store.shopName());
      form->tagline = textField("shopSettings.tagline", store.shopTagline());
      form->phone = textField("shopSettings.phone", store.shopPhone());
      form->address = textField("shopSettings.address", store.shopAddress());
      form->gstin = textField("shopSettings.gstin", store.shopGstin());
      form->frames = {new FieldFrame(t("Shop name"), form->name), new FieldFrame(t("Tagline (optional)"), form->tagline),
                      new FieldFrame(t("Phone"), form->phone), new FieldFrame(t("Address"), form->address),
                      new FieldFrame(t("GSTIN (optional)"), form->gstin)};
      // Runs after both buttons exist, so the remove button starts hidden when there is no logo.
      form->showLogo();
      buildDealerFields(*form, store, sheet);

      form->gst = new GstSettingsSection(store, sheet.body());
      // Each edit of the GSTIN is passed on to the GST section through followGstin.
      QObject::connect(form->gstin, &QLineEdit::textChanged, form->gst, &GstSettingsSection::followGstin);
    }
    // The rows run in this order: logo row, the five profile fields, the dealer rows, then the GST
    // section.
    QList<QWidget*> fields{form->logoRow};
    for (const auto& frame : form->frames) fields.append(frame);
    for (const auto& w : form->dealerFields) fields.append(w);
    fields.append(form->gst);
    return fields;
  };

  auto save = [form, &store](FormSheet&) {
    // Each profile field is saved trimmed of surrounding spaces.
    auto text = [](const QPointer<QLineEdit>& edit) { return edit->text().trimmed().toStdString(); };
    // Everything is checked before anything is saved: a refused UPI ID or GST
    // field keeps the sheet open and the whole profile as it was.
    if (!dealerFieldsValid(*form)) return false;
    // collect returns nothing when the section refuses its input, and save then stops before any
    // write.
    const std::optional<GstSettings> gst = form->gst->collect(form->gstin->text());
    if (!gst) return false;
    saveDealerFields(*form, store);
    store.saveProfile(text(form->name), text(form->tagline), text(form->phone), text(form->address),
                      form->logo.toStdString());
    store.saveGstProfile(form->gstin->text().toStdString(), *gst);
    return true;
  };

  // The sheet is titled "Shop / branding"; save's return value decides whether it closes.
  showFormSheet(screen, build, save, t("Shop / branding"));
}

}  // namespace motors
