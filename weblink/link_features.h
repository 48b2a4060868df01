#pragma once

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

#include "weblink/link_exchange.h"
#include "weblink/link_session.h"
#include "weblink/sync_export.h"
#include "core/json/json_value.h"

namespace motors {

class MotorStore;
class LocalDateTime;
struct CareVehicle;
struct Job;
struct Vehicle;

// What the website does for the shop beyond the exchange: the public links,
// the showroom and reminder settings, reminder SMS and the shared vehicle
// histories. Part of MotorSync; not used on its own.
class SYNC_EXPORT LinkFeatures : public QObject {
  Q_OBJECT
 public:
  // Absent on success, else the message.
  using MessageFn = std::function<void(const std::optional<QString>&)>;
  using HistoryFn = std::function<void(const std::optional<JsonValue>& answer, const std::optional<QString>& message)>;

  LinkFeatures(MotorStore& store, LinkSession& session, LinkExchange& exchange, QObject* parent = nullptr);

  QString bookLink() const;
  QString vehicleLink(const Vehicle& vehicle) const;
  QString jobLink(const Job& job) const;
  void setShowroom(bool on, MessageFn done);
  void saveCareSettings(bool autoOn, int64_t before, int64_t every, MessageFn done);
  void careSms(const CareVehicle& care, const QString& what, const LocalDateTime& due, MessageFn done);
  void vehicleHistory(const QString& registration, HistoryFn done);
  void copyVehicleHistory(const QString& registration, MessageFn done);

 private:
  using Outcome = LinkSession::Outcome;

  MotorStore& store_;
  LinkSession& session_;
  LinkExchange& exchange_;
};

}  // namespace motors
