#pragma once

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <optional>

#include "app/app_export.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QToolButton;

namespace motors {

class MotorStore;
class MotorSync;
class SectionCard;
struct ScreenContext;

// The question before the first exchange when this phone already has records:
// keep them and add them to the website, or take the website's instead. It
// cannot be dismissed; one of the two answers must be chosen.
class APP_EXPORT KeepOrReplaceDialog : public QDialog {
  Q_OBJECT
 public:
  explicit KeepOrReplaceDialog(QWidget* parent);

 signals:
  // true: take the website's records (this phone's are replaced).
  void chosen(bool replaceLocal);

 public slots:
  void reject() override {}

 protected:
  void closeEvent(QCloseEvent* event) override;
};

// The Website link page: sign-in (with the 6-digit code step), then the link
// with its sync state, the online showroom and the automatic reminders. It
// follows every change of the sync client.
class APP_EXPORT LinkScreen : public QWidget {
  Q_OBJECT
 public:
  LinkScreen(MotorSync& sync, MotorStore& store, QWidget* parent = nullptr);
  ~LinkScreen() override;

  // The message under everything ("" when none).
  QString message() const;
  bool working() const { return working_; }
  bool codePending() const { return mfaToken_.has_value(); }

 private:
  QWidget* buildSignIn();
  QWidget* buildLinked();
  QWidget* buildShowroom();
  QWidget* buildCareAuto();
  void refresh();
  void refreshShowroom();
  void takeCareSettings();
  void signInPressed();
  void firstSync();
  void runFirstSync(bool replaceLocal);
  void setMessage(const QString& text);
  void copyLink(const QString& link);

  MotorSync& sync_;
  MotorStore& store_;

  // Sign-in.
  SectionCard* signInCard_ = nullptr;
  QLabel* intro_ = nullptr;
  QWidget* userField_ = nullptr;
  QWidget* passwordField_ = nullptr;
  QWidget* codeField_ = nullptr;
  QLineEdit* user_ = nullptr;
  QLineEdit* password_ = nullptr;
  QLineEdit* code_ = nullptr;
  QPushButton* signIn_ = nullptr;
  std::optional<QString> mfaToken_;
  bool working_ = false;

  // Linked.
  SectionCard* linkedCard_ = nullptr;
  QLabel* signedInAs_ = nullptr;
  QLabel* lastSynced_ = nullptr;
  QLabel* lastError_ = nullptr;
  QPushButton* syncNow_ = nullptr;
  QPushButton* signOut_ = nullptr;
  QTimer* spin_ = nullptr;
  int spinAngle_ = 0;

  // Showroom.
  SectionCard* showroomCard_ = nullptr;
  QCheckBox* showroomOpen_ = nullptr;
  QWidget* bookRow_ = nullptr;
  QLabel* bookLink_ = nullptr;
  QWidget* urlRow_ = nullptr;
  QLabel* showroomUrl_ = nullptr;
  bool showroomPending_ = false;

  // Automatic reminders: taken from the website's settings once, when first
  // shown; when none had come yet, from the first that come, unless typed over.
  SectionCard* careCard_ = nullptr;
  QCheckBox* careAuto_ = nullptr;
  QLineEdit* careBefore_ = nullptr;
  QLineEdit* careEvery_ = nullptr;
  QPushButton* careSave_ = nullptr;
  bool careTaken_ = false;
  bool careFromWebsite_ = false;
  bool careEdited_ = false;

  QLabel* message_ = nullptr;
  QPointer<KeepOrReplaceDialog> question_;
};

APP_EXPORT QWidget* createLinkScreen(ScreenContext& ctx);

}  // namespace motors
