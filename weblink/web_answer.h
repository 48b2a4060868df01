#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

#include "weblink/sync_export.h"
#include "core/json/json_value.h"

namespace motors {

// What a sign-in or sync reports to a screen. message is set when ok is false;
// mfaToken when the website asks for the 6-digit code.
struct SyncResult {
  bool ok = false;
  QString message;
  std::optional<QString> mfaToken;

  static SyncResult success() { return SyncResult{true, {}, std::nullopt}; }
  static SyncResult failure(const QString& message) { return SyncResult{false, message, std::nullopt}; }
};

// A refusal by the website (or an answer that is not one): its message and
// the HTTP status (0 when there was no HTTP answer to speak of).
struct SyncError {
  QString message;
  int status = 0;
};

// The decoded answer of a call: the JSON object, or why it is refused.
struct DecodedAnswer {
  std::optional<JsonValue> object;
  SyncError error;

  bool ok() const { return object.has_value(); }
};

// Every answer of the website goes through this:
// - a body that is not a JSON object: "Please sign in first." for a 401,
//   "The website did not answer properly." otherwise;
// - a status up to 399 whose "ok" is not false: the object;
// - a status up to 399 with "ok" false and "mfa_required" true: the object
//   (the second sign-in step);
// - anything else: the object's "error" text, or "Something went wrong.".
SYNC_EXPORT DecodedAnswer decodeAnswer(int status, const QByteArray& body);

}  // namespace motors
