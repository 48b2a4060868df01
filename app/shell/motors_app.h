#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <memory>

#include "app/app_export.h"
#include "app/theme/hud_palette.h"

namespace motors {

class MotorStore;
class MotorSync;
class PhotoCache;
class StoreLock;
class Preferences;
class StoreModel;

// The root object of a run: owns the store and the theme mode, and offers the
// store to every screen. The theme chosen is kept in the preferences and comes
// back at the next start (dark until one is chosen).
class APP_EXPORT MotorsApp : public QObject {
  Q_OBJECT
 public:
  explicit MotorsApp(std::shared_ptr<Preferences> prefs, QObject* parent = nullptr);
  ~MotorsApp() override;

  MotorStore& store() const { return *store_; }
  // The website link; started once the store has loaded.
  MotorSync& sync() const { return *sync_; }
  StoreModel& model() const { return *model_; }
  // Decoded vehicle photos of the store, shared by every screen.
  PhotoCache& photoCache() const { return *photos_; }
  const std::shared_ptr<Preferences>& preferences() const { return prefs_; }

  // The store folder's lock, taken by whoever started the run before the
  // store opens; start() then takes none of its own.
  void holdStoreLock(std::shared_ptr<StoreLock> lock) { lock_ = std::move(lock); }
  // Reads the stored document on a worker thread and takes it over on this
  // one; loaded() fires when the store is ready.
  void start();
  bool isLoaded() const;
  // The store loaded synchronously (tests, tools).
  void startNow();

  Brightness themeMode() const { return theme_; }
  // remember: kept for the next start (a screenshot run shows a theme without keeping it).
  void setThemeMode(Brightness mode, bool remember = true);
  void toggleTheme();

  // True while the store's last durable write failed (the disk is full or
  // read-only): the work lives only in memory. Up to date on any thread once
  // store().flush() has returned.
  bool lastWriteFailed() const { return writeFailed_.load(); }
  // Empty while the edit log's chain holds (or is still being checked);
  // otherwise where it breaks, for the lasting warning.
  const QString& editLogProblem() const { return editLogProblem_; }
  bool editLogCheckDone() const { return editLogCheckDone_; }

 signals:
  void loaded();
  // The outcome of each durable write of the store, told on this object's thread.
  void writeResult(bool ok);
  void themeModeChanged(Brightness mode);
  // The edit log's chain was checked (off this thread) after loading.
  void editLogChecked();

 private:
  void adopt(std::shared_ptr<struct LoadedDocument> doc);
  void attachEditLog();

  std::shared_ptr<Preferences> prefs_;
  // Declared before the store: let go only after its last write.
  std::shared_ptr<StoreLock> lock_;
  std::unique_ptr<MotorStore> store_;
  std::unique_ptr<StoreModel> model_;
  std::unique_ptr<PhotoCache> photos_;
  Brightness theme_ = Brightness::Dark;
  bool starting_ = false;
  std::atomic<bool> writeFailed_{false};
  QString editLogProblem_;
  bool editLogCheckDone_ = false;
  // Tells a start still waiting for the lock that nobody needs it any more.
  std::shared_ptr<std::atomic<bool>> gone_ = std::make_shared<std::atomic<bool>>(false);
  // Declared after the store: it lets go of the store's change hook first.
  std::unique_ptr<MotorSync> sync_;
};

}  // namespace motors
