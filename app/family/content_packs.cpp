/*
 * Downloads the data files that the family web host lists in a manifest and keeps them in the
 * content folder. refreshVeskContent lets at most one ContentRefresh run per process, tracked in a
 * shared RefreshState. The refresh fetches the manifest, picks files with veskContentToFetch and
 * puts them in the manifest's text order with fileOrder. It then fetches one file at a time, and
 * each file must pass size and JSON checks before it replaces the stored copy and its version is
 * saved. finish passes the stored count to every waiter, and later callers get the saved count.
 */
#include "app/family/content_packs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTimer>
#include <QUrlQuery>

#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>
#include <vector>

#include "app/family/family_context.h"
#include "core/prefs/preferences.h"
#include "weblink/web_requester.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace motors {

namespace {

// Preferences key whose value is a compact JSON object mapping file name to saved version.
constexpr const char* kVersionsKey = "vesk.content.versions";
// The manifest gets 20 s, both idle and total. Each file gets 90 s.
constexpr int kManifestMs = 20000;
constexpr int kFileMs = 90000;
// The manifest may be at most 4 MiB. A file may promise at most 64 times this (256 MiB), as
// checked in next().
constexpr qint64 kManifestMaxBytes = 4ll * 1024 * 1024;

// Every manifest and file URL path starts under this folder, which is named after the app id.
QString contentRoot() { return QStringLiteral("/static/app-content/%1").arg(QLatin1String(kVeskAppId)); }

// Turns a JSON double into int64. NaN and infinities give 0, values beyond about ±9.2e18 saturate
// instead of overflowing the cast, and others drop their fraction: 12.9 gives 12 and -3.7 gives
// -3.
std::int64_t truncated(double v) {
  if (!std::isfinite(v)) return 0;
  if (v >= 9.2e18) return INT64_MAX;
  if (v <= -9.2e18) return INT64_MIN;
  return static_cast<std::int64_t>(v);
}

// Empty means the real folder. Only setVeskContentDirForTests sets it.
QString& dirOverride() {
  static QString dir;
  return dir;
}

// The one refresh of this run: its result once ended, and who waits for it.
struct RefreshState {
  // started is set once a refresh is queued, ended is set by finish, stored is the count handed to
  // late callers, and waiting holds callbacks registered before the end.
  bool started = false;
  bool ended = false;
  int stored = 0;
  std::vector<std::function<void(int)>> waiting;
};

// One state shared by the whole process.
RefreshState& refreshState() {
  static RefreshState state;
  return state;
}

// QJsonObject keeps its keys sorted; the manifest's own order of the "files"
// members is read off the text itself. Empty when the text is not as expected.
QStringList fileOrder(const QByteArray& text) {
  QStringList keys;
  int depth = 0;
  qsizetype i = 0;
  const qsizetype n = text.size();
  bool inFiles = false;
  int filesDepth = 0;
  QByteArray lastString;
  bool lastWasString = false;
  QByteArray pendingKey;  // a top-level member name waiting for its value
  // Scans the bytes once, counting depth without parsing values. A string followed by ':' at depth
  // 1 is a top-level member name. The '{' right after "files": opens depth 2, where each member
  // name is recorded. For {"a":1,"files":{"x":{"v":2},"y":{}}} the result is ["x","y"]; "v" sits
  // at depth 3 and is skipped.
  while (i < n) {
    const char c = text[i];
    if (c == '"') {
      const qsizetype start = i;
      ++i;
      while (i < n && text[i] != '"') i += text[i] == '\\' ? 2 : 1;
      if (i >= n) return {};
      ++i;
      // Keeps the quotes, so the text is still a JSON string literal.
      lastString = text.mid(start, i - start);
      lastWasString = true;
      continue;
    }
    if (c == ':' && lastWasString) {
      if (depth == 1 && !inFiles) pendingKey = lastString;
      if (inFiles && depth == filesDepth) {
        // Parses the quoted key inside an array, so JSON escapes decode exactly as QJsonObject
        // decoded them and the names match its keys.
        const QJsonDocument key = QJsonDocument::fromJson("[" + lastString + "]");
        keys << key.array().at(0).toString();
      }
    } else if (c == '{' || c == '[') {
      ++depth;
      if (c == '{' && depth == 2 && pendingKey == "\"files\"" && !inFiles) {
        inFiles = true;
        filesDepth = depth;
      }
      // Any opening bracket ends the wait for a top-level value. So only a "files" object sitting
      // directly in the top object is tracked.
      pendingKey.clear();
    } else if (c == '}' || c == ']') {
      if (inFiles && depth == filesDepth) inFiles = false;
      --depth;
    } else if (c == ',') {
      if (depth == 1) pendingKey.clear();
    }
    // Whitespace between a string and ':' keeps the string eligible as a member name. The string's
    // own closing quote never reaches here because of the continue above.
    if (c != ' ' && c != '\n' && c != '\r' && c != '\t') lastWasString = false;
    ++i;
  }
  return keys;
}

// The names chosen, in the manifest's own order where it can be read.
QStringList inManifestOrder(QStringList chosen, const QStringList& order) {
  // Names found in order come first, then any left over in their given order. For chosen [b, a, c]
  // and order [a, b] the result is [a, b, c]. An empty order returns chosen unchanged.
  QStringList out;
  for (const QString& name : order) {
    if (chosen.removeOne(name)) out << name;
  }
  return out + chosen;
}

// Strict UTF-8 that holds one JSON value of any kind.
bool wellFormedJson(const QByteArray& body) {
  // Stateless decoding; hasError reports any invalid UTF-8 sequence in the body.
  QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
  const QString text = decoder.decode(body);
  if (decoder.hasError()) return false;
  // QJsonDocument reads only objects and arrays: wrap the value in one.
  QJsonParseError error;
  // The size-1 check rejects an empty body ([]) and several values, e.g. "1,2" becomes [1,2].
  const QJsonDocument doc = QJsonDocument::fromJson(QStringLiteral("[%1\n]").arg(text).toUtf8(), &error);
  return error.error == QJsonParseError::NoError && doc.isArray() && doc.array().size() == 1;
}

// Writes to target + ".part", flushes, and fsyncs except on Windows, then renames over the target.
// Any failure removes the .part file and returns false, leaving the old target untouched.
bool writeReplacing(const QString& target, const QByteArray& bytes) {
  const QString part = target + QStringLiteral(".part");
  QFile file(part);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  if (file.write(bytes) != bytes.size() || !file.flush()) {
    file.close();
    QFile::remove(part);
    return false;
  }
#ifndef _WIN32
  ::fsync(file.handle());
#endif
  file.close();
  // One rename that replaces the old copy: a crash leaves the old file or the new one, never none.
  std::error_code ec;
  std::filesystem::rename(std::filesystem::path(part.toStdU16String()), std::filesystem::path(target.toStdU16String()),
                          ec);
  if (ec) {
    QFile::remove(part);
    return false;
  }
  return true;
}

// Rewrites the whole map each time. Without preferences nothing is kept, and veskContentVersions
// then reports none, so stored files count as version 0 next run.
void saveVersions(const std::map<QString, std::int64_t>& versions) {
  std::shared_ptr<Preferences> prefs = familyPreferences();
  if (!prefs) return;
  QJsonObject json;
  for (const auto& [name, v] : versions) json.insert(name, static_cast<qint64>(v));
  prefs->setString(kVersionsKey, QJsonDocument(json).toJson(QJsonDocument::Compact).toStdString());
}

class ContentRefresh : public QObject {
 public:
  // web_ is a child of this object, so the deleteLater in finish removes it too.
  ContentRefresh() : web_(new WebRequester(this)) {}

  void start() {
    // The current time in whole minutes: 125000 ms gives t=2, so the query changes once a minute.
    const QUrlQuery query{{QStringLiteral("t"), QString::number(familyNowMs() / 60000)}};
    const QUrl url = familyUrl(contentRoot() + QStringLiteral("/manifest.json"), query);
    // Every early return goes through finish, so waiters are always answered, here with 0 stored.
    if (!url.isValid() || url.isEmpty()) return finish();
    HttpLimits limits;
    limits.idleMs = kManifestMs;
    limits.totalMs = kManifestMs;
    limits.maxBytes = kManifestMaxBytes;
    web_->get(url, {}, limits, [this](const HttpReply& reply) { manifestArrived(reply); });
  }

 private:
  void manifestArrived(const HttpReply& reply) {
    if (reply.status != 200 || reply.tooLarge) return finish();
    const QJsonDocument doc = QJsonDocument::fromJson(reply.body);
    if (!doc.isObject()) return finish();
    manifest_ = doc.object();
    versions_ = veskContentVersions();
    dir_ = veskContentDir();
    // Versions and folder are read when the manifest arrives. fileOrder needs the raw body,
    // because the parsed object has lost the order.
    names_ = inManifestOrder(veskContentToFetch(manifest_, versions_), fileOrder(reply.body));
    next();
  }

  // Takes names until one can be requested. Names with no safe target, a non-string path, a
  // non-number byte count or a bad size are skipped. Only one request is in flight: its callback
  // calls next again, so files arrive one after another. Once the list is empty, the observable is
  // bumped if anything was stored, and the refresh finishes.
  void next() {
    while (!names_.isEmpty()) {
      const QString name = names_.takeFirst();
      const std::optional<QString> target = veskContentTarget(dir_, name);
      if (!target) continue;
      const QJsonObject entry = manifest_.value(QStringLiteral("files")).toObject().value(name).toObject();
      const QJsonValue path = entry.value(QStringLiteral("path"));
      const QJsonValue bytes = entry.value(QStringLiteral("bytes"));
      if (!path.isString() || !bytes.isDouble()) continue;
      const double size = bytes.toDouble();
      // The size must be a whole, non-negative number up to 256 MiB. For example, 1024.5 and -1
      // are skipped.
      if (size < 0 || size != std::floor(size) || size > double(kManifestMaxBytes) * 64) continue;
      const QUrl url = familyUrl(contentRoot() + QLatin1Char('/') + path.toString());
      if (!url.isValid() || url.isEmpty()) continue;
      HttpLimits limits;
      limits.idleMs = kFileMs;
      limits.totalMs = kFileMs;
      // One byte more than promised is enough to know the size is wrong.
      limits.maxBytes = static_cast<qint64>(size) + 1;
      // A missing or non-number "v" is saved as 0.
      const std::int64_t version = truncated(entry.value(QStringLiteral("v")).toDouble(0));
      web_->get(url, {}, limits, [this, name, target = *target, version, size](const HttpReply& reply) {
        // A file is kept only if the status is 200, the body was not cut off and is exactly the
        // promised length, the JSON is valid, the folder exists and the replace succeeds. Versions
        // are saved after each file, so earlier files stay recorded if the run stops. A failed
        // file keeps its old copy and version.
        if (reply.status == 200 && !reply.tooLarge && reply.body.size() == static_cast<qsizetype>(size) &&
            wellFormedJson(reply.body) && QDir().mkpath(QFileInfo(target).absolutePath()) &&
            writeReplacing(target, reply.body)) {
          versions_[name] = version;
          saveVersions(versions_);
          ++stored_;
        }
        next();
      });
      return;
    }
    if (stored_ > 0) veskContentVersion().bump();
    finish();
  }

  void finish() {
    RefreshState& state = refreshState();
    state.ended = true;
    state.stored = stored_;
    // The list is moved out before any callback runs. A refreshVeskContent call made inside a
    // callback then sees ended and is answered through its timer, not added here.
    auto waiting = std::move(state.waiting);
    state.waiting.clear();
    for (auto& done : waiting) {
      if (done) done(stored_);
    }
    // Deletion waits for the event loop, so a WebRequester callback that led here can return
    // first.
    deleteLater();
  }

  WebRequester* web_;
  QJsonObject manifest_;
  std::map<QString, std::int64_t> versions_;
  QString dir_;
  QStringList names_;
  int stored_ = 0;
};

}  // namespace

VeskContentVersion& veskContentVersion() {
  static VeskContentVersion version;
  return version;
}

// Picks entries whose "v" is newer than both the app build and the saved version, and whose
// "min_build" the build meets. For build 40, v 42, min_build 41 and saved 41, the entry is skipped
// because 40 < 41. Non-object entries are skipped. The order is the object's key order, which is
// why the refresh reorders the result.
QStringList veskContentToFetch(const QJsonObject& manifest, const std::map<QString, std::int64_t>& saved) {
  QStringList names;
  const QJsonValue files = manifest.value(QStringLiteral("files"));
  if (!files.isObject()) return names;
  const QJsonObject entries = files.toObject();
  const double build = double(veskAppBuild());
  for (auto it = entries.begin(); it != entries.end(); ++it) {
    if (!it.value().isObject()) continue;
    const QJsonObject entry = it.value().toObject();
    const double v = entry.value(QStringLiteral("v")).toDouble(0);
    const double minBuild = entry.value(QStringLiteral("min_build")).toDouble(0);
    const auto found = saved.find(it.key());
    const double have = found == saved.end() ? 0 : double(found->second);
    if (v > build && v > have && build >= minBuild) names << it.key();
  }
  return names;
}

// Text that is missing, unparsable or not an object gives an empty map. Members that are not
// numbers are skipped, and the others go through truncated.
std::map<QString, std::int64_t> veskContentVersions() {
  std::map<QString, std::int64_t> versions;
  std::shared_ptr<Preferences> prefs = familyPreferences();
  if (!prefs) return versions;
  const auto text = prefs->getString(kVersionsKey);
  if (!text) return versions;
  const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(*text));
  if (!doc.isObject()) return versions;
  const QJsonObject json = doc.object();
  for (auto it = json.begin(); it != json.end(); ++it) {
    if (it.value().isDouble()) versions[it.key()] = truncated(it.value().toDouble());
  }
  return versions;
}

QString veskContentDir() {
  if (!dirOverride().isEmpty()) return dirOverride();
  return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/vesk_content");
}

std::optional<QString> veskContentTarget(const QString& dir, const QString& name) {
  if (name.isEmpty() || dir.isEmpty()) return std::nullopt;
  // Absolute paths, drive letters ("C:"), backslashes and control characters never name a stored file.
  if (name.startsWith(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.contains(QLatin1Char(':')))
    return std::nullopt;
  for (QChar c : name) {
    if (c.unicode() < 0x20 || c.unicode() == 0x7f) return std::nullopt;
  }
  for (const QString& segment : name.split(QLatin1Char('/'))) {
    if (segment.isEmpty() || segment == QLatin1String("..") || segment == QLatin1String(".")) return std::nullopt;
  }
  // Compares cleaned absolute paths. The trailing '/' keeps "/d/vesk_content2/x" from passing for
  // root "/d/vesk_content". For dir "/d" and name "a/b.json" the result is "/d/a/b.json".
  const QString root = QDir::cleanPath(QDir(dir).absolutePath());
  const QString target = QDir::cleanPath(root + QLatin1Char('/') + name);
  if (!target.startsWith(root + QLatin1Char('/'))) return std::nullopt;
  return target;
}

void refreshVeskContent(std::function<void(int stored)> done) {
  RefreshState& state = refreshState();
  // After the end, done is queued with the saved count instead of being called now.
  if (state.ended) {
    if (done) QTimer::singleShot(0, [done, stored = state.stored] { done(stored); });
    return;
  }
  // Even an empty done is queued; finish skips empty callbacks.
  state.waiting.push_back(std::move(done));
  if (state.started) return;
  state.started = true;
  // Started from the event loop, so done never runs inside this call.
  QTimer::singleShot(0, [] { (new ContentRefresh)->start(); });
}

void setVeskContentDirForTests(const QString& dir) { dirOverride() = dir; }

// Clears the flags and drops waiting callbacks. A refresh that is still running records its result
// into this fresh state when it finishes.
void resetVeskContentForTests() {
  RefreshState& state = refreshState();
  state = RefreshState{};
}

}  // namespace motors
