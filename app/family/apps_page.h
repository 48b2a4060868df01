#pragma once
// The family apps page: share this app's details with the family's other apps
// on this computer, see and install updates, and open the other apps, grouped
// by catalogue section.

#include <QAbstractButton>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

#include <optional>

#include "app/app_export.h"
#include "app/family/registry.h"
#include "app/family/shared_profile.h"
#include "app/family/self_update.h"

class QLabel;
class QPushButton;
class QScrollArea;
class QStackedLayout;
class QToolButton;
class QVBoxLayout;

namespace motors {

class BusyIndicator;

// The heading of one catalogue section: emoji, title, the number of its apps,
// and the subtitle below.
class APP_EXPORT VeskSectionHeader : public QWidget {
  Q_OBJECT
 public:
  VeskSectionHeader(const VeskSection& section, int count, QWidget* parent = nullptr);
  QString sectionId() const { return id_; }
  int count() const { return count_; }

 private:
  QString id_;
  int count_;
};

// One app of the catalogue as a card; pressing it (mouse, Enter or Space)
// opens the app in the browser.
class APP_EXPORT VeskAppTile : public QAbstractButton {
  Q_OBJECT
 public:
  explicit VeskAppTile(const VeskApp& app, QWidget* parent = nullptr);
  QString appId() const { return id_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  QString id_;
  bool hover_ = false;
};

class APP_EXPORT VeskAppsPage : public QWidget {
  Q_OBJECT
 public:
  explicit VeskAppsPage(QWidget* parent = nullptr);
  ~VeskAppsPage() override;

  // Still loading: the page shows only its spinner.
  bool loading() const { return !installed_.has_value(); }
  bool checking() const { return checking_; }
  bool busy() const { return busy_; }
  // The details offered for sharing, by shared-profile key.
  const VeskProfile& profile() const { return profile_; }
  const std::optional<VeskUpdate>& selfOffer() const { return update_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void load();
  void checkUpdates();
  void connectApps();
  void onResumed();
  void showChips();
  void showConnectButton();
  void showUpdates();
  void showCatalogue();
  void chainTabOrder();

  QWidget* buildConnectCard();
  QWidget* buildUpdatesCard();

  std::optional<QSet<QString>> installed_;
  VeskProfile profile_;
  bool busy_ = false;
  std::optional<VeskUpdate> update_;
  QList<VeskUpdate> others_;
  bool checking_ = false;

  QStackedLayout* stack_ = nullptr;
  BusyIndicator* spinner_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QWidget* chips_ = nullptr;
  QLabel* nothingToShare_ = nullptr;
  QPushButton* connect_ = nullptr;
  QWidget* checkingSpinner_ = nullptr;
  QToolButton* checkAgain_ = nullptr;
  QVBoxLayout* updateRows_ = nullptr;
  QLabel* allUpToDate_ = nullptr;
  QVBoxLayout* catalogue_ = nullptr;
  QList<QPointer<QWidget>> rowButtons_;
  QList<QPointer<QWidget>> tiles_;
  int connectSpin_ = 0;
};

}  // namespace motors
