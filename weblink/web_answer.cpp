/*
 * Turns a status and body from the website into either the parsed JSON object or a SyncError with
 * a message and that status. The body must parse as a JSON object, and only a status up to 399 can
 * return it.
 */
#include "weblink/web_answer.h"

#include <string_view>

#include "weblink/sync_texts.h"
#include "core/json/read_rules.h"

namespace motors {

namespace {

DecodedAnswer refusal(const char* message, int status) {
  return DecodedAnswer{std::nullopt, SyncError{QString::fromUtf8(message), status}};
}

bool isTrue(const JsonValue* v) { return v && v->isBool() && v->asBool(); }
bool isFalse(const JsonValue* v) { return v && v->isBool() && !v->asBool(); }

}  // namespace

DecodedAnswer decodeAnswer(int status, const QByteArray& body) {
  JsonParseResult parsed = parseJson(std::string_view(body.constData(), static_cast<size_t>(body.size())));
  if (!parsed.value || !parsed.value->isObject())
    return refusal(status == 401 ? sync_text::kSignInFirst : sync_text::kBadAnswer, status);
  JsonValue& object = *parsed.value;
  if (status <= 399) {
    const JsonValue* ok = object.find("ok");
    // An absent or non-boolean "ok" lets the object through, and "ok" false passes only with
    // "mfa_required" exactly true. So a 200 with {"ok":false,"error":"x"} ends as the refusal "x".
    if (!isFalse(ok) || isTrue(object.find("mfa_required"))) return DecodedAnswer{std::move(object), {}};
  }
  // An empty error text says no more than a missing one.
  const std::string error = asS(object.find("error"));
  if (error.empty()) return refusal(sync_text::kSomethingWrong, status);
  return DecodedAnswer{std::nullopt, SyncError{QString::fromStdString(error), status}};
}

}  // namespace motors
