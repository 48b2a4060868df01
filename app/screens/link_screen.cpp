/*
 * Shows the link between this phone and the website: a sign-in card while unlinked, and once
 * linked a card with the account and sync state, an online showroom card and an automatic
 * reminders card. Every MotorSync change runs refresh, which rebuilds visibility, texts and button
 * states from the sync's current state plus the screen's own flags for a sign-in in progress, a
 * pending code step and a pending showroom switch. Network calls answer through callbacks guarded
 * by QPointer, so an answer arriving after the screen is gone is dropped. The first sync asks
 * whether to keep or replace local records when the store already holds vehicles, jobs or parts.
 */
#include "app/screens/link_screen.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

#include "app/i18n/i18n.h"
#include "app/platform/dialogs.h"
#include "app/shell/motors_app.h"
#include "app/shell/screen_context.h"
#include "weblink/motor_sync.h"
#include "app/theme/hud_metrics.h"
#include "app/theme/hud_theme.h"
#include "app/theme/icons.h"
#include "app/widgets/field_frame.h"
#include "app/widgets/message_bar.h"
#include "app/widgets/spinner_icon.h"
#include "app/widgets/section_card.h"
#include "core/format/format.h"
#include "core/json/read_rules.h"
#include "core/store/motor_store.h"

namespace motors {

namespace {

constexpr int kPageMargin = 16;
constexpr int kPageSpacing = 12;
constexpr int kLineGap = 10;
constexpr int kButtonIcon = 18;
// The spinner advances 24 degrees per tick, so at 40 ms a tick one full turn takes 15 ticks, or
// 600 ms.
constexpr int kSpinStepMs = 40;
// The day counts used when a reminder field holds no whole number or the website sent none.
constexpr int kDefaultBefore = 15;
constexpr int kDefaultEvery = 7;

// The palette is read from the current theme on each call, so colours follow a theme change made
// after the screen was built.
const HudPalette& colours() { return currentHudTheme().colors; }

QLabel* textLine(const QString& text, const char* name, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setWordWrap(true);
  label->setFont(hudFont(hud::kBodySize));
  return label;
}

// The muted role is a dynamic property, so the stylesheet picks its colour while the font is set
// directly here.
QLabel* mutedLine(const QString& text, const char* name, QWidget* parent) {
  QLabel* label = textLine(text, name, parent);
  label->setFont(hudFont(hud::kSmallSize));
  label->setProperty("hudRole", QStringLiteral("muted"));
  return label;
}

QLineEdit* lineField(const char* name, QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(QString::fromLatin1(name));
  return edit;
}

// The column's layout is handed back through the out parameter so callers can add lines to it;
// margins are zero because the section card frames it.
QWidget* column(QWidget* parent, QVBoxLayout** layout) {
  auto* w = new QWidget(parent);
  auto* l = new QVBoxLayout(w);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(kLineGap);
  *layout = l;
  return w;
}

QToolButton* copyButton(const char* name, QWidget* parent) {
  auto* b = new QToolButton(parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setAutoRaise(true);
  b->setIcon(hudIcon(QStringLiteral("copy")));
  b->setToolTip(t("Copy link"));
  b->setCursor(Qt::PointingHandCursor);
  return b;
}

// A selectable link with its copy button.
QWidget* linkRow(QLabel** label, QToolButton** copy, const char* labelName, const char* copyName, QWidget* parent) {
  auto* row = new QWidget(parent);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  *label = textLine({}, labelName, row);
  (*label)->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  layout->addWidget(*label, 1);
  *copy = copyButton(copyName, row);
  layout->addWidget(*copy);
  return row;
}

// Whole days from a field; the fallback when it holds no whole number.
int64_t wholeOr(const QLineEdit* field, int64_t fallback) {
  // A blank or non-numeric field falls back, so an empty "days before" field saves 15.
  return parseIntText(field->text().toStdString()).value_or(fallback);
}

// A day count the website sent: any JSON number (it may send 15.0), rounded to
// whole days; the fallback when it sent none.
int64_t wholeDays(const JsonValue* v, int64_t fallback) {
  if (!v || !v->isNumber()) return fallback;
  const double d = asD(v, static_cast<double>(fallback));
  // Non-finite values fall back, so 14.6 becomes 15 while an infinity gives the fallback.
  return std::isfinite(d) ? std::llround(d) : fallback;
}

// Pads to two digits, so 7 gives "07".
QString twoDigits(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }


}  // namespace

// ---- the keep-or-replace question ----

KeepOrReplaceDialog::KeepOrReplaceDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("link.keepOrReplace"));
  setWindowTitle(t("This phone already has records"));
  setModal(true);
  // No close button: one of the two answers must be chosen.
  setWindowFlags((windowFlags() | Qt::CustomizeWindowHint) & ~Qt::WindowCloseButtonHint);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(hud::kPanelPadding, hud::kPanelPadding, hud::kPanelPadding, hud::kPanelPadding);
  layout->setSpacing(kPageSpacing);
  auto* title = new QLabel(t("This phone already has records"), this);
  title->setObjectName(QStringLiteral("link.keepOrReplace.title"));
  title->setWordWrap(true);
  applyTextRole(title, TextRole::TitleMedium);
  layout->addWidget(title);
  layout->addWidget(textLine(
      t("Keep them and add them to the website, or take the website’s records instead? Choose “Use the website’s "
        "records” if this phone only has the demo data."),
      "link.keepOrReplace.text", this));
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  auto* web = new QPushButton(t("Use the website’s records"), this);
  web->setObjectName(QStringLiteral("link.useWebsite"));
  auto* mine = new QPushButton(t("Add this phone’s records"), this);
  mine->setObjectName(QStringLiteral("link.addMine"));
  // Taking the website's records drops this phone's: that is the marked choice.
  markConfirmButtons(mine, web);
  // Keeping this phone's records is the default button, so Enter never drops them.
  mine->setDefault(true);
  buttons->addWidget(web);
  buttons->addWidget(mine);
  layout->addLayout(buttons);
  // chosen(true) means replace this phone's records with the website's; it is emitted before done
  // so the listener runs while the dialog is still open.
  connect(web, &QPushButton::clicked, this, [this] {
    emit chosen(true);
    done(QDialog::Accepted);
  });
  connect(mine, &QPushButton::clicked, this, [this] {
    emit chosen(false);
    done(QDialog::Accepted);
  });
}

void KeepOrReplaceDialog::closeEvent(QCloseEvent* event) {
  // The buttons set Accepted through done before the dialog closes, so only a close requested
  // without choosing is ignored.
  if (result() != QDialog::Accepted) event->ignore();
}

// ---- the screen ----

LinkScreen::LinkScreen(MotorSync& sync, MotorStore& store, QWidget* parent)
    : QWidget(parent), sync_(sync), store_(store) {
  setObjectName(QStringLiteral("link"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* page = new QWidget(scroll);
  page->setObjectName(QStringLiteral("link.page"));
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(kPageMargin, kPageMargin, kPageMargin, kPageMargin);
  layout->setSpacing(kPageSpacing);
  layout->addWidget(buildSignIn());
  layout->addWidget(buildLinked());
  layout->addWidget(buildShowroom());
  layout->addWidget(buildCareAuto());
  message_ = textLine({}, "link.message", page);
  layout->addWidget(message_);
  layout->addStretch(1);
  scroll->setWidget(page);
  outer->addWidget(scroll);

  // The timer only runs while a sync is busy; refresh starts and stops it and each tick redraws
  // the Sync now icon at the next angle.
  spin_ = new QTimer(this);
  spin_->setInterval(kSpinStepMs);
  connect(spin_, &QTimer::timeout, this, [this] {
    spinAngle_ = (spinAngle_ + 24) % 360;
    syncNow_->setIcon(spinnerIcon(spinAngle_, colours().muted, devicePixelRatioF()));
  });
  // Every change the sync reports redraws the whole screen from its current state.
  connect(&sync_, &MotorSync::changed, this, &LinkScreen::refresh);
  refresh();
  // An address the link refuses (set by hand) is said at once, not at the first press.
  if (!sync_.webBase().ok()) setMessage(t(sync_.webBase().error));
}

LinkScreen::~LinkScreen() = default;

QString LinkScreen::message() const { return message_->text(); }

QWidget* LinkScreen::buildSignIn() {
  QVBoxLayout* lines = nullptr;
  QWidget* body = column(this, &lines);
  // The intro names the website host the sync is set to.
  intro_ = textLine(t("Sign in with the account you use on %1. Your vehicles, sales, workshop, parts, enquiries and "
                      "customer care then stay the same here and on the website — and on any other phone you link. "
                      "The app still works without internet; changes go up when you are back online.")
                        .arg(sync_.hostName()),
                    "link.intro", body);
  lines->addWidget(intro_);

  user_ = lineField("link.user", body);
  // Usernames are typed as they are, without the keyboard capitalising or predicting them.
  user_->setInputMethodHints(Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
  userField_ = new FieldFrame(t("Username"), user_, body);
  lines->addWidget(userField_);
  password_ = lineField("link.password", body);
  password_->setEchoMode(QLineEdit::Password);
  password_->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoAutoUppercase |
                                 Qt::ImhNoPredictiveText);
  passwordField_ = new FieldFrame(t("Password"), password_, body);
  lines->addWidget(passwordField_);
  code_ = lineField("link.code", body);
  code_->setInputMethodHints(Qt::ImhDigitsOnly);
  // The code field stays hidden until a sign-in answer asks for a code; refresh swaps it in for
  // the username and password.
  codeField_ = new FieldFrame(t("6-digit code from your authenticator app"), code_, body);
  lines->addWidget(codeField_);

  // The button's text is set by refresh, as it reads Sign in or Verify depending on the step.
  signIn_ = new QPushButton(body);
  signIn_->setObjectName(QStringLiteral("link.signIn"));
  lines->addWidget(signIn_);
  connect(signIn_, &QPushButton::clicked, this, &LinkScreen::signInPressed);
  for (QLineEdit* field : {user_, password_, code_})
    connect(field, &QLineEdit::returnPressed, this, [this] {
      // Enter in any field signs in only while the button is enabled, so a second Enter during a
      // request does nothing.
      if (signIn_->isEnabled()) signInPressed();
    });

  signInCard_ = new SectionCard(t("Link with your TOLVEN website"), hudIcon(QStringLiteral("cloud_off")), body, this);
  signInCard_->setObjectName(QStringLiteral("link.signInCard"));
  return signInCard_;
}

QWidget* LinkScreen::buildLinked() {
  QVBoxLayout* lines = nullptr;
  QWidget* body = column(this, &lines);
  signedInAs_ = textLine({}, "link.signedInAs", body);
  lines->addWidget(signedInAs_);
  lastSynced_ = mutedLine({}, "link.lastSynced", body);
  lines->addWidget(lastSynced_);
  lastError_ = textLine({}, "link.lastError", body);
  lines->addWidget(lastError_);

  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(kLineGap);
  syncNow_ = new QPushButton(t("Sync now"), body);
  syncNow_->setObjectName(QStringLiteral("link.syncNow"));
  syncNow_->setIconSize(QSize(kButtonIcon, kButtonIcon));
  // Without a sync cursor the phone has not synced yet, so the first sync goes through the
  // keep-or-replace question; otherwise a plain sync runs.
  connect(syncNow_, &QPushButton::clicked, this, [this] {
    if (!sync_.cursor()) firstSync();
    else sync_.sync();
  });
  buttons->addWidget(syncNow_);
  signOut_ = new QPushButton(t("Sign out"), body);
  signOut_->setObjectName(QStringLiteral("link.signOut"));
  signOut_->setProperty("hudVariant", QStringLiteral("outlined"));
  connect(signOut_, &QPushButton::clicked, this, [this] { sync_.signOut(); });
  buttons->addWidget(signOut_);
  buttons->addStretch(1);
  lines->addLayout(buttons);

  linkedCard_ = new SectionCard(t("Linked with the website"), hudIcon(QStringLiteral("cloud_done")), body, this);
  linkedCard_->setObjectName(QStringLiteral("link.linkedCard"));
  return linkedCard_;
}

QWidget* LinkScreen::buildShowroom() {
  QVBoxLayout* lines = nullptr;
  QWidget* body = column(this, &lines);
  lines->addWidget(mutedLine(t("Buyers see the vehicles you list, send enquiries, book a visit or test drive and can "
                               "pay a booking deposit. List a vehicle from its ⋮ menu → Online showroom."),
                             "link.showroomText", body));
  showroomOpen_ = new QCheckBox(t("Showroom is open"), body);
  showroomOpen_->setObjectName(QStringLiteral("link.showroomOpen"));
  lines->addWidget(showroomOpen_);
  connect(showroomOpen_, &QCheckBox::clicked, this, [this](bool on) {
    // The switch shows what the website says, not what was pressed.
    showroomPending_ = true;
    refreshShowroom();
    QPointer<LinkScreen> self(this);
    sync_.setShowroom(on, [self](const std::optional<QString>& message) {
      if (!self) return;
      self->showroomPending_ = false;
      self->refreshShowroom();
      // A message returned by the website is shown in the message bar.
      if (message) MessageBar::show(self, t(*message));
    });
  });
  QToolButton* copyBook = nullptr;
  QToolButton* copyUrl = nullptr;
  bookRow_ = linkRow(&bookLink_, &copyBook, "link.bookLink", "link.copyBook", body);
  lines->addWidget(bookRow_);
  urlRow_ = linkRow(&showroomUrl_, &copyUrl, "link.showroomUrl", "link.copyShowroom", body);
  lines->addWidget(urlRow_);
  // The copy buttons put the bare link on the clipboard, without the label prefix the book row
  // shows.
  connect(copyBook, &QToolButton::clicked, this, [this] { copyLink(sync_.bookLink()); });
  connect(copyUrl, &QToolButton::clicked, this,
          [this] { copyLink(QString::fromStdString(asS(sync_.showroom().find("url")))); });

  showroomCard_ = new SectionCard(t("Online showroom"), hudIcon(QStringLiteral("storefront")), body, this);
  showroomCard_->setObjectName(QStringLiteral("link.showroomCard"));
  return showroomCard_;
}

QWidget* LinkScreen::buildCareAuto() {
  QVBoxLayout* lines = nullptr;
  QWidget* body = column(this, &lines);
  careAuto_ = new QCheckBox(t("Prepare SMS reminders by themselves"), body);
  careAuto_->setObjectName(QStringLiteral("link.careAuto"));
  lines->addWidget(careAuto_);
  lines->addWidget(mutedLine(t("Each SMS still waits in the Outbox for your approval."), "link.careAutoNote", body));
  careBefore_ = lineField("link.careBefore", body);
  careBefore_->setInputMethodHints(Qt::ImhDigitsOnly);
  lines->addWidget(new FieldFrame(t("Days before the due date"), careBefore_, body));
  careEvery_ = lineField("link.careEvery", body);
  careEvery_->setInputMethodHints(Qt::ImhDigitsOnly);
  lines->addWidget(new FieldFrame(t("Remind again after (days)"), careEvery_, body));
  // Only user actions set careEdited_: setChecked and setText from code emit neither clicked nor
  // textEdited, so taking the website's settings never marks them as edited.
  connect(careAuto_, &QCheckBox::clicked, this, [this] { careEdited_ = true; });
  for (QLineEdit* field : {careBefore_, careEvery_})
    connect(field, &QLineEdit::textEdited, this, [this] { careEdited_ = true; });
  careSave_ = new QPushButton(t("Save"), body);
  careSave_->setObjectName(QStringLiteral("link.careSave"));
  lines->addWidget(careSave_, 0, Qt::AlignLeft);
  connect(careSave_, &QPushButton::clicked, this, [this] {
    QPointer<LinkScreen> self(this);
    // The button stays disabled until the answer comes back, so a second save cannot start while
    // one is running.
    careSave_->setEnabled(false);
    // Blank or non-numeric day fields are saved as the defaults, 15 and 7.
    sync_.saveCareSettings(careAuto_->isChecked(), wholeOr(careBefore_, kDefaultBefore),
                           wholeOr(careEvery_, kDefaultEvery), [self](const std::optional<QString>& message) {
                             if (!self) return;
                             self->careSave_->setEnabled(true);
                             // No message means the save went through and "Saved" is shown;
                             // otherwise the website's message is shown.
                             MessageBar::show(self, message ? t(*message) : t("Saved"));
                           });
  });

  careCard_ = new SectionCard(t("Automatic reminders"), hudIcon(QStringLiteral("calendar")), body, this);
  careCard_->setObjectName(QStringLiteral("link.careCard"));
  return careCard_;
}

void LinkScreen::refresh() {
  const bool linked = sync_.linked();
  // Signed out shows only the sign-in card; linked shows the other three.
  signInCard_->setVisible(!linked);
  linkedCard_->setVisible(linked);
  showroomCard_->setVisible(linked);
  careCard_->setVisible(linked);

  // Signing in.
  const bool code = mfaToken_.has_value();
  userField_->setVisible(!code);
  passwordField_->setVisible(!code);
  codeField_->setVisible(code);
  signIn_->setText(code ? t("Verify") : t("Sign in"));
  // The button is disabled while a sign-in or verification is in progress.
  signIn_->setEnabled(!working_);

  // The link.
  signedInAs_->setText(t("Signed in as") + QLatin1Char(' ') + sync_.user().value_or(QString()));
  // The time is written with padded hours and minutes, so 9:05 shows as "09:05".
  if (const auto& at = sync_.lastSyncAt()) {
    lastSynced_->setText(t("Last synced") + QStringLiteral(": ") + QString::fromStdString(dateShort(at)) +
                         QLatin1Char(' ') + twoDigits(at->hour()) + QLatin1Char(':') + twoDigits(at->minute()));
  } else {
    lastSynced_->setText(t("Not synced yet"));
  }
  const auto& error = sync_.lastError();
  lastError_->setVisible(error.has_value());
  lastError_->setText(error ? t(*error) : QString());
  // The danger colour is applied on each refresh so it follows the current theme.
  lastError_->setStyleSheet(QStringLiteral("color: %1;").arg(colours().danger.name()));
  const bool busy = sync_.busy();
  syncNow_->setEnabled(!busy);
  // The timer is started only when idle, so repeated change signals during one sync do not restart
  // it.
  if (busy && !spin_->isActive()) {
    spin_->start();
    syncNow_->setIcon(spinnerIcon(spinAngle_, colours().muted, devicePixelRatioF()));
  } else if (!busy) {
    spin_->stop();
    syncNow_->setIcon(hudIcon(QStringLiteral("cloud_sync")));
  }

  refreshShowroom();
  // Right after signing in the card shows before the first answer has brought
  // the website's settings; saving those defaults would overwrite them.
  const bool settingsKnown = !sync_.careSettings().asObject().empty();
  // The settings are taken the first time the screen is linked; later they are taken again only
  // when the earlier take found nothing from the website, the website's settings have since
  // arrived and the user has not edited the fields.
  if (linked && (!careTaken_ || (!careFromWebsite_ && settingsKnown && !careEdited_))) takeCareSettings();
}

void LinkScreen::refreshShowroom() {
  const JsonValue& showroom = sync_.showroom();
  const bool open = asB(showroom.find("on"));
  {
    // The box's signals are blocked while it mirrors the website's state, so the change is not
    // seen as a user action.
    const QSignalBlocker quiet(showroomOpen_);
    showroomOpen_->setChecked(open);
  }
  showroomOpen_->setEnabled(!showroomPending_);
  const QString book = sync_.bookLink();
  // Each link row shows only while the showroom is open and its link is known.
  bookRow_->setVisible(open && !book.isEmpty());
  bookLink_->setText(QStringLiteral("🛠️ ") + t("Book a service") + QStringLiteral(": ") + book);
  const QString url = QString::fromStdString(asS(showroom.find("url")));
  urlRow_->setVisible(open && !url.isEmpty());
  showroomUrl_->setText(url);
}

void LinkScreen::takeCareSettings() {
  careTaken_ = true;
  const JsonValue& care = sync_.careSettings();
  // An empty settings object marks the values below as defaults, which lets refresh take them
  // again once the website's settings arrive.
  careFromWebsite_ = !care.asObject().empty();
  const QSignalBlocker quietAuto(careAuto_);
  careAuto_->setChecked(asB(care.find("auto")));
  const JsonValue* before = care.find("before");
  const JsonValue* every = care.find("every");
  // Missing or non-numeric day counts show the defaults 15 and 7.
  careBefore_->setText(QString::number(wholeDays(before, kDefaultBefore)));
  careEvery_->setText(QString::number(wholeDays(every, kDefaultEvery)));
}

void LinkScreen::setMessage(const QString& text) { message_->setText(text); }

void LinkScreen::copyLink(const QString& link) {
  // The link goes onto the system clipboard and a short note confirms it.
  QApplication::clipboard()->setText(link);
  MessageBar::show(this, t("Link copied"));
}

void LinkScreen::signInPressed() {
  // A press while a request is running is ignored, so no second request starts.
  if (working_) return;
  working_ = true;
  // The old message is cleared and the button disabled before the request goes out.
  setMessage({});
  refresh();
  QPointer<LinkScreen> self(this);
  // One handler serves both the password step and the code step.
  auto finished = [self](const SyncResult& r) {
    if (!self) return;
    self->working_ = false;
    // A token in the answer means the website wants a code: the password is kept, the code field
    // is shown and focused.
    if (r.mfaToken) {
      self->mfaToken_ = r.mfaToken;
      self->refresh();
      self->code_->setFocus();
      return;
    }
    // On success the token, password and code are cleared while the username stays; a failure
    // keeps every field for another try.
    if (r.ok) {
      self->mfaToken_.reset();
      self->password_->clear();
      self->code_->clear();
    } else {
      // An empty failure message is replaced by a generic one, so a failure never leaves the line
      // blank.
      self->setMessage(t(r.message.isEmpty() ? QStringLiteral("Something went wrong.") : r.message));
    }
    self->refresh();
    // The first sync starts only after refresh has shown the linked cards.
    if (r.ok) self->firstSync();
  };
  // The stored token decides whether this press verifies a code or signs in.
  if (mfaToken_) sync_.verifyMfa(*mfaToken_, code_->text(), finished);
  else sync_.signIn(user_->text(), password_->text(), finished);
}

void LinkScreen::firstSync() {
  // Only vehicles, jobs and parts count as local records for this question.
  const bool hasRecords = !store_.vehicles().empty() || !store_.jobs().empty() || !store_.parts().empty();
  if (!hasRecords) {
    // With nothing to keep, the website's records are taken without asking.
    runFirstSync(false);
    return;
  }
  // An open question is not asked a second time.
  if (question_) return;
  question_ = new KeepOrReplaceDialog(this);
  // The dialog deletes itself once closed, and its answer runs the sync.
  question_->setAttribute(Qt::WA_DeleteOnClose);
  connect(question_, &KeepOrReplaceDialog::chosen, this, &LinkScreen::runFirstSync);
  // open() shows the dialog window-modal and returns at once; the answer arrives through chosen.
  question_->open();
}

void LinkScreen::runFirstSync(bool replaceLocal) {
  QPointer<LinkScreen> self(this);
  sync_.sync(replaceLocal, [self](const SyncResult& r) {
    if (!self) return;
    // A failure without a message clears the message line rather than showing an empty
    // translation.
    self->setMessage(r.ok ? t("Linked — this phone and the website now share one set of books.")
                          : (r.message.isEmpty() ? QString() : t(r.message)));
  });
}

// The screen is made without a parent; whoever shows it owns it.
QWidget* createLinkScreen(ScreenContext& ctx) { return new LinkScreen(ctx.app.sync(), ctx.app.store()); }

}  // namespace motors
