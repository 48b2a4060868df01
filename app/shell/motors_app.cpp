#include "app/shell/motors_app.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>

#include <thread>

#include "app/shell/store_model.h"
#include "app/theme/hud_theme.h"
#include "core/store/motor_store.h"

namespace motors {

MotorsApp::MotorsApp(std::shared_ptr<Preferences> prefs, QObject* parent)
    : QObject(parent), prefs_(std::move(prefs)), store_(std::make_unique<MotorStore>()) {
  model_ = std::make_unique<StoreModel>(*store_);
}

MotorsApp::~MotorsApp() {
  // Everything committed reaches the disk before the store goes.
  model_.reset();
  if (store_) store_->flush();
}

bool MotorsApp::isLoaded() const { return store_->loaded(); }

void MotorsApp::start() {
  if (starting_ || store_->loaded()) return;
  starting_ = true;
  QPointer<MotorsApp> self(this);
  auto prefs = prefs_;
  // Decoding and encoding a large document takes a while; the first frame
  // shows the progress indicator meanwhile.
  std::thread([self, prefs] {
    auto doc = MotorStore::readDocument(prefs, true);
    QMetaObject::invokeMethod(
        qApp, [self, doc] {
          if (self) self->adopt(doc);
        },
        Qt::QueuedConnection);
  }).detach();
}

void MotorsApp::startNow() {
  if (store_->loaded()) return;
  adopt(MotorStore::readDocument(prefs_, false));
}

void MotorsApp::adopt(std::shared_ptr<LoadedDocument> doc) {
  store_->finishInit(prefs_, std::move(doc));
  starting_ = false;
  emit loaded();
}

void MotorsApp::setThemeMode(Brightness mode) {
  if (mode == theme_) return;
  theme_ = mode;
  applyHudTheme(mode);
  emit themeModeChanged(mode);
}

void MotorsApp::toggleTheme() { setThemeMode(theme_ == Brightness::Dark ? Brightness::Light : Brightness::Dark); }

}  // namespace motors
