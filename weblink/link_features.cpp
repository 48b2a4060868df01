/*
 * Account-side actions built on top of LinkExchange and LinkSession: share links made from the
 * website base address and record tokens, and posts that change the showroom, the care settings,
 * send a care reminder or copy a vehicle history. Showroom and care posts hand the website's
 * returned object to the exchange, which holds it and signals changed. Care reminders and history
 * copies run in a fixed order: an exchange first so the website holds the records, then the post,
 * then another exchange to bring back what the website made. Each callback reports std::nullopt on
 * success and a message otherwise.
 */
#include "weblink/link_features.h"

#include <utility>

#include "weblink/sync_texts.h"
#include "core/json/json_writer.h"
#include "core/json/read_rules.h"
#include "core/records/records.h"
#include "core/store/motor_store.h"
#include "core/time/local_date_time.h"

namespace motors {

namespace {

QString text(const char* english) { return QString::fromUtf8(english); }
std::string utf8(const QString& s) { return s.toStdString(); }

}  // namespace

LinkFeatures::LinkFeatures(MotorStore& store, LinkSession& session, LinkExchange& exchange, QObject* parent)
    : QObject(parent), store_(store), session_(session), exchange_(exchange) {}

// Read from the showroom object the last exchange or setShowroom stored, so it changes only after
// one of those.
QString LinkFeatures::bookLink() const { return QString::fromStdString(asS(exchange_.showroom().find("book_url"))); }

QString LinkFeatures::vehicleLink(const Vehicle& vehicle) const {
  // No link until the record carries a non-empty token.
  if (!vehicle.publicToken || vehicle.publicToken->empty()) return {};
  return session_.webBase().address + QStringLiteral("/motors/v/") + QString::fromStdString(*vehicle.publicToken);
}

QString LinkFeatures::jobLink(const Job& job) const {
  if (!job.shareToken || job.shareToken->empty()) return {};
  return session_.webBase().address + QStringLiteral("/motors/job/") + QString::fromStdString(*job.shareToken);
}

void LinkFeatures::setShowroom(bool on, MessageFn done) {
  std::string body;
  JsonWriter w(body);
  w.beginObject();
  w.field("on", on);
  w.endObject();
  session_.post(QStringLiteral("/api/v1/motors/showroom"), std::move(body), session_.callLimits(),
                [this, done = std::move(done)](Outcome o) {
                  if (!o.answer) {
                    if (done) done(LinkSession::messageOf(o));
                    return;
                  }
                  // setShowroom emits changed itself; the else branch emits it too, so listeners
                  // refresh exactly once either way.
                  if (const JsonValue* s = o.answer->find("showroom"); s && s->isObject()) exchange_.setShowroom(*s);
                  else emit exchange_.changed();
                  if (done) done(std::nullopt);
                });
}

void LinkFeatures::saveCareSettings(bool autoOn, int64_t before, int64_t every, MessageFn done) {
  std::string body;
  JsonWriter w(body);
  w.beginObject();
  w.field("auto", autoOn);
  w.field("before", before);
  w.field("every", every);
  w.endObject();
  session_.post(QStringLiteral("/api/v1/motors/care/settings"), std::move(body), session_.callLimits(),
                [this, done = std::move(done)](Outcome o) {
                  if (!o.answer) {
                    if (done) done(LinkSession::messageOf(o));
                    return;
                  }
                  // Same pattern as the showroom: an answer without a care object still counts as
                  // success and only triggers a refresh.
                  if (const JsonValue* c = o.answer->find("care"); c && c->isObject()) exchange_.setCareSettings(*c);
                  else emit exchange_.changed();
                  if (done) done(std::nullopt);
                });
}

void LinkFeatures::careSms(const CareVehicle& care, const QString& what, const LocalDateTime& due, MessageFn done) {
  // Copied by value: the lambdas run after the exchange and the post finish, so they must not
  // depend on the caller's care or what.
  const int64_t careId = care.id;
  const std::string knownUid = care.uid;
  const std::string whatKey = utf8(what);
  const std::string dueDate = due.dateString();
  // The customer vehicle goes up first: the website can only remind about what it holds.
  exchange_.sync(false, [this, careId, knownUid, whatKey, dueDate, done](const SyncResult& first) {
    if (!first.ok) {
      if (done) done(first.message);
      return;
    }
    // A record made since the caller read it gets its uid in that exchange.
    const CareVehicle* current = store_.cares().byId(careId);
    // Falls back to the uid read before the exchange when the record is gone or still has no uid.
    const std::string uid = current && !current->uid.empty() ? current->uid : knownUid;
    std::string body;
    JsonWriter w(body);
    w.beginObject();
    w.field("care_uid", uid);
    w.field("what", whatKey);
    w.field("due", dueDate);
    w.endObject();
    session_.post(QStringLiteral("/api/v1/motors/care/sms"), std::move(body), session_.callLimits(),
                  [this, done](Outcome o) {
                    if (!o.answer) {
                      if (done) done(LinkSession::messageOf(o));
                      return;
                    }
                    const std::string status = asS(o.answer->find("status"));
                    // The website's reminder record comes down with the next exchange.
                    exchange_.sync(false, [status, done](const SyncResult&) {
                      if (!done) return;
                      // "queued" and "sent" count as success; any other status is shown as the
                      // message, and an empty one as the generic text.
                      if (status == "queued" || status == "sent") done(std::nullopt);
                      else done(status.empty() ? text(sync_text::kSomethingWrong) : QString::fromStdString(status));
                    });
                  });
  });
}

void LinkFeatures::vehicleHistory(const QString& registration, HistoryFn done) {
  if (!session_.linked()) {
    if (done) done(std::nullopt, text(sync_text::kSignInFirst));
    return;
  }
  // Percent-encoding keeps a registration with spaces or '&' from breaking the query string.
  const QUrl url(session_.webBase().address + QStringLiteral("/api/v1/motors/history?reg=") +
                     QString::fromLatin1(QUrl::toPercentEncoding(registration)),
                 QUrl::StrictMode);
  session_.get(url, session_.callLimits(), [done = std::move(done)](Outcome o) {
    if (!done) return;
    // done gets either the answer or a message, never both.
    if (o.answer) done(std::move(o.answer), std::nullopt);
    else done(std::nullopt, LinkSession::messageOf(o));
  });
}

void LinkFeatures::copyVehicleHistory(const QString& registration, MessageFn done) {
  const std::string reg = utf8(registration);
  // The first exchange must succeed, or the copy is not asked for at all.
  exchange_.sync(false, [this, reg, done](const SyncResult& first) {
    if (!first.ok) {
      if (done) done(first.message);
      return;
    }
    std::string body;
    JsonWriter w(body);
    w.beginObject();
    w.field("reg", reg);
    w.endObject();
    session_.post(QStringLiteral("/api/v1/motors/history/copy"), std::move(body), session_.callLimits(),
                  [this, done](Outcome o) {
                    if (!o.answer) {
                      if (done) done(LinkSession::messageOf(o));
                      return;
                    }
                    // The copied dates reach the customer vehicles through the exchange.
                    exchange_.sync(false, [done](const SyncResult&) {
                      if (done) done(std::nullopt);
                    });
                  });
  });
}

}  // namespace motors
