#pragma once

#include <QObject>

#include "app/app_export.h"

namespace motors {

class MotorStore;

// The store as screens see it: read it through store(), and rebuild on
// changed(), which follows every commit, sync and restore. Connect with the
// screen itself as the context object so the connection ends with it.
class APP_EXPORT StoreModel : public QObject {
  Q_OBJECT
 public:
  explicit StoreModel(MotorStore& store, QObject* parent = nullptr);
  ~StoreModel() override;

  MotorStore& store() const { return store_; }

 signals:
  void changed();

 private:
  MotorStore& store_;
  int listener_ = 0;
};

}  // namespace motors
