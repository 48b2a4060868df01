/*
 * Relays store listener callbacks as changed() signals, removing the listener again on
 * destruction.
 */
#include "app/shell/store_model.h"

#include "core/store/motor_store.h"

namespace motors {

StoreModel::StoreModel(MotorStore& store, QObject* parent) : QObject(parent), store_(store) {
  listener_ = store_.addListener([this] { emit changed(); });
}

StoreModel::~StoreModel() { store_.removeListener(listener_); }

}  // namespace motors
