/*
 * Keeps this run's list of family apps and the fetch that refreshes it. ensureVeskRegistry applies
 * the cached document from the preferences once, then starts a shared network fetch. Each fetch is
 * a FetchRun remembered in one static slot; callers without force join it or get the result of the
 * last finished one. A fetched document goes through applyVeskRegistry, which builds every VeskApp
 * with fromJson, keeps the list in RegistryState and bumps the observable version; only a document
 * that was applied is written back to the cache. A generation counter lets the test reset drop
 * answers of earlier fetches.
 */
#include "app/family/registry.h"

#include <QCoreApplication>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <memory>
#include <vector>

#include "app/family/content_packs.h"
#include "app/family/family_catalogue.h"
#include "app/family/family_context.h"
#include "app/i18n/i18n.h"
#include "app/platform/url_launcher.h"
#include "core/prefs/preferences.h"
#include "weblink/web_base.h"
#include "weblink/web_requester.h"

namespace motors {

namespace {

constexpr const char* kRegistryKey = "vesk.registry";
constexpr const char* kRegistryPath = "/static/vesk-apps.json";
// A single limit serves as both the idle and the total time of a fetch: 20 s.
constexpr int kFetchLimitMs = 20000;
// The registry lists a few dozen apps; anything far larger is not one.
constexpr qint64 kMaxRegistryBytes = 4ll * 1024 * 1024;

// A JSON value as the text a registry field holds: texts as they are,
// numbers in decimal, nothing for null or absent.
QString textOf(const QJsonValue& v) {
  // Booleans come out as "true"/"false", and arrays and objects as compact JSON text.
  switch (v.type()) {
    case QJsonValue::String:
      return v.toString();
    case QJsonValue::Double: {
      const double d = v.toDouble();
      // The bounds keep the cast inside qint64 and below 2^53, where whole doubles are exact. So
      // 3.0 gives "3", while 2.5 and 1e20 take the shortest general form.
      if (d == static_cast<double>(static_cast<qint64>(d)) && d > -9.0e15 && d < 9.0e15)
        return QString::number(static_cast<qint64>(d));
      return QString::number(d, 'g', QLocale::FloatingPointShortest);
    }
    case QJsonValue::Bool:
      return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Array:
      return QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
      return QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
    default:
      return {};
  }
}

bool absent(const QJsonValue& v) { return v.isUndefined() || v.isNull(); }

// Reads an optional object member: false when present but not an object.
bool readBlock(const QJsonObject& json, const char* key, std::optional<QJsonObject>& out) {
  const QJsonValue v = json.value(QLatin1String(key));
  // An absent or null member is accepted and leaves out untouched, so the block stays nullopt.
  if (absent(v)) return true;
  if (!v.isObject()) return false;
  out = v.toObject();
  return true;
}

struct RegistryState {
  // nullopt until a document is applied; veskApps then serves the built-in list.
  std::optional<QList<VeskApp>> applied;
  // Set once the cached document has been tried, whether or not there was one, so the cache is
  // read at most once per run.
  bool cacheLoaded = false;
  // Bumped by the test reset: answers of older fetches are dropped.
  int generation = 0;
};

// Function-local statics are built on first use, so no static initialisation order matters.
RegistryState& state() {
  static RegistryState s;
  return s;
}

struct FetchMemory {
  bool finished = false;  // a fetch has ended in this run
  bool result = false;    // and what it gave
};

FetchMemory& fetchMemory() {
  static FetchMemory m;
  return m;
}

// Calls done(applied) later on the UI thread, unless its context has gone.
void deliver(QPointer<QObject> context, bool hadContext, const std::function<void(bool)>& done, bool applied) {
  if (!done) return;
  // hadContext tells a null context (no guard) apart from one that has since been destroyed; the
  // latter gets nothing.
  if (hadContext && !context) return;
  QObject* receiver = hadContext ? context.data() : QCoreApplication::instance();
  if (!receiver) return;
  // Always queued, even when the result is already known, so done never runs inside the caller's
  // own call. Qt drops the timer if the receiver dies first.
  QTimer::singleShot(0, receiver, [done, applied] { done(applied); });
}

struct Waiter {
  QPointer<QObject> context;
  bool hadContext;
  std::function<void(bool)> done;
};

// One fetch and everyone waiting for it.
struct FetchRun {
  int generation = 0;
  std::vector<Waiter> waiters;
};

// The fetch in flight, if any; it is cleared when that fetch finishes, so an empty slot means no
// fetch is running.
std::shared_ptr<FetchRun>& remembered() {
  static std::shared_ptr<FetchRun> run;
  return run;
}

void finishFetch(const std::shared_ptr<FetchRun>& run, bool applied) {
  // A run started before a test reset tells nobody.
  if (run->generation != state().generation) return;
  // A forced fetch can replace the remembered run. The replaced run still answers its own waiters
  // but no longer writes the remembered result.
  if (remembered() == run) {
    remembered().reset();
    fetchMemory().finished = true;
    fetchMemory().result = applied;
  }
  for (const Waiter& w : run->waiters) deliver(w.context, w.hadContext, w.done, applied);
}

void startFetch(const std::shared_ptr<FetchRun>& run) {
  QUrlQuery query;
  // The minute count changes the address once a minute, e.g. 120000 ms gives t=2, so caches on the
  // way cannot serve an older document for long.
  query.addQueryItem(QStringLiteral("t"), QString::number(familyNowMs() / 60000));
  const QUrl url = familyUrl(QString::fromLatin1(kRegistryPath), query);
  if (url.isEmpty() || !QCoreApplication::instance()) {
    // No usable host: the answer is false, still told later like any other.
    QTimer::singleShot(0, QCoreApplication::instance(), [run] { finishFetch(run, false); });
    return;
  }
  HttpLimits limits;
  limits.idleMs = kFetchLimitMs;
  limits.totalMs = kFetchLimitMs;
  limits.maxBytes = kMaxRegistryBytes;
  // The requester is parented to the application and deleted once its reply has arrived.
  auto* requester = new WebRequester(QCoreApplication::instance());
  requester->get(url, {}, limits, [run, requester](const HttpReply& reply) {
    requester->deleteLater();
    bool applied = false;
    // Status, size and generation are all checked before parsing. The body is cached only when it
    // was applied, so an unusable answer never replaces a good cache.
    if (run->generation == state().generation && reply.status == 200 && !reply.tooLarge) {
      applied = applyVeskRegistry(reply.body);
      if (applied) {
        if (std::shared_ptr<Preferences> prefs = familyPreferences()) prefs->setString(kRegistryKey, reply.body.toStdString());
      }
    }
    finishFetch(run, applied);
  });
}

const QHash<QString, const FamilyEntry*>& catalogueIndex() {
  // Built once, on first use, keyed by the English text; the values point at entries of the
  // catalogue.
  static const QHash<QString, const FamilyEntry*> index = [] {
    QHash<QString, const FamilyEntry*> h;
    for (const FamilyEntry& e : familyCatalogue()) h.insert(QString::fromUtf8(e.english), &e);
    return h;
  }();
  return index;
}

// Position of the code in kFamilyLanguages, which indexes each entry's translations; -1 when the
// family does not translate that language.
int familyLanguageIndex(const QString& code) {
  for (size_t i = 0; i < kFamilyLanguages.size(); ++i)
    if (code == QLatin1String(kFamilyLanguages[i])) return static_cast<int>(i);
  return -1;
}

// The section an app is listed under: its own when it names one of the five,
// else the built-in app's, else the general one.
QString sectionOf(const QString& id, const QString& given) {
  // Only a section id listed by veskSections is kept as given. Otherwise an app known among the
  // built-ins keeps its built-in section, and any other app falls back to "general".
  for (const VeskSection& s : veskSections())
    if (s.id == given) return given;
  for (const VeskApp& a : builtInVeskApps())
    if (a.id == id) return a.section;
  return QStringLiteral("general");
}

}  // namespace

std::optional<VeskApp> VeskApp::fromJson(const QJsonObject& json) {
  // The blocks are checked first, so an element with a malformed block fails before any field is
  // read.
  VeskApp app;
  if (!readBlock(json, "android", app.android) || !readBlock(json, "windows", app.windows) ||
      !readBlock(json, "linux", app.linux))
    return std::nullopt;
  const QJsonValue aboutT = json.value(QLatin1String("about_t"));
  if (!absent(aboutT)) {
    if (!aboutT.isObject()) return std::nullopt;
    const QJsonObject o = aboutT.toObject();
    // Each translated description goes through textOf, so a numeric value becomes its decimal
    // text.
    for (auto it = o.begin(); it != o.end(); ++it) app.aboutT[it.key()] = textOf(it.value());
  }
  app.id = textOf(json.value(QLatin1String("id")));
  app.name = textOf(json.value(QLatin1String("name")));
  app.emoji = textOf(json.value(QLatin1String("emoji")));
  app.scheme = textOf(json.value(QLatin1String("scheme")));
  app.package = textOf(json.value(QLatin1String("package")));
  const QJsonValue web = json.value(QLatin1String("web"));
  // Only an absent or null "web" falls back to the id. An empty string stays empty.
  app.web = absent(web) ? app.id : textOf(web);
  app.about = textOf(json.value(QLatin1String("about")));
  app.section = sectionOf(app.id, textOf(json.value(QLatin1String("section"))));
  return app;
}

QString VeskApp::webUrl() const {
  const WebBase base = familyWebBase();
  // With no usable web host the address is empty, and openVeskApp then refuses. With web "chess"
  // the result ends "/static/chess/".
  if (!base.ok()) return {};
  return base.address + QStringLiteral("/static/") + web + QLatin1Char('/');
}

const QList<VeskApp>& veskApps() {
  const auto& applied = state().applied;
  // The reference points at static storage and stays valid only until the next setVeskApps.
  return applied ? *applied : builtInVeskApps();
}

void setVeskApps(const QList<VeskApp>& apps) {
  if (apps.isEmpty()) return;
  state().applied = apps;
}

VeskRegistryVersion& veskRegistryVersion() {
  static VeskRegistryVersion version;
  return version;
}

bool applyVeskRegistry(const QByteArray& body) {
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return false;
  const QJsonValue list = doc.object().value(QLatin1String("apps"));
  if (!list.isArray()) return false;
  QList<VeskApp> apps;
  // One bad element rejects the whole document, so the list is never partly replaced.
  for (const QJsonValue& element : list.toArray()) {
    if (!element.isObject()) return false;
    std::optional<VeskApp> app = VeskApp::fromJson(element.toObject());
    if (!app) return false;
    apps.append(std::move(*app));
  }
  // A truncated or placeholder answer must not empty the catalogue.
  if (apps.size() < 2) return false;
  bool hasSelf = false;
  for (const VeskApp& a : apps) hasSelf = hasSelf || a.id == QLatin1String(kVeskAppId);
  // If the document leaves out this app, its built-in entry is appended at the end, so it stays
  // listed.
  if (!hasSelf) {
    for (const VeskApp& a : builtInVeskApps()) {
      if (a.id == QLatin1String(kVeskAppId)) {
        apps.append(a);
        break;
      }
    }
  }
  setVeskApps(apps);
  // The version is bumped only on success; observers see one change per applied document.
  veskRegistryVersion().bump();
  return true;
}

void ensureVeskRegistry() {
  RegistryState& s = state();
  if (s.cacheLoaded) return;
  if (std::shared_ptr<Preferences> prefs = familyPreferences()) {
    if (std::optional<std::string> cached = prefs->getString(kRegistryKey))
      applyVeskRegistry(QByteArray::fromStdString(*cached));
  }
  s.cacheLoaded = true;
  // This is a non-forced refresh with no callback; later callers join it through the remembered
  // run.
  refreshVeskRegistry(false, nullptr, {});
  refreshVeskContent();
}

void refreshVeskRegistry(bool force, QObject* context, std::function<void(bool applied)> done) {
  Waiter waiter{QPointer<QObject>(context), context != nullptr, std::move(done)};
  FetchMemory& memory = fetchMemory();
  if (!force) {
    if (remembered()) {
      // This caller joins the fetch in flight and gets the same result.
      remembered()->waiters.push_back(std::move(waiter));
      return;
    }
    if (memory.finished) {
      // The last finished result is replayed, queued as usual, without fetching again in this run.
      deliver(waiter.context, waiter.hadContext, waiter.done, memory.result);
      return;
    }
  }
  // A forced fetch, or the first one in a run, becomes the remembered run; an earlier run still
  // answers its own waiters.
  auto run = std::make_shared<FetchRun>();
  run->generation = state().generation;
  run->waiters.push_back(std::move(waiter));
  remembered() = run;
  startFetch(run);
}

std::optional<VeskApp> veskAppById(const QString& id) {
  for (const VeskApp& a : veskApps())
    if (a.id == id) return a;
  return std::nullopt;
}

QSet<QString> installedVeskApps() {
  // The cache is loaded first, so the ids come from the cached list if there is one, else from the
  // built-ins.
  ensureVeskRegistry();
  QSet<QString> ids;
  for (const VeskApp& a : veskApps()) ids.insert(a.id);
  return ids;
}

QList<QPair<VeskSection, QList<VeskApp>>> veskBySection(const QList<VeskApp>& apps) {
  QList<QPair<VeskSection, QList<VeskApp>>> groups;
  // Groups follow the fixed section order, apps keep their order within a group, and empty
  // sections are left out.
  for (const VeskSection& section : veskSections()) {
    QList<VeskApp> members;
    for (const VeskApp& a : apps)
      if (a.section == section.id) members.append(a);
    if (!members.isEmpty()) groups.append({section, members});
  }
  return groups;
}

bool openVeskApp(const VeskApp& app, const QString& action, const QList<QPair<QString, QString>>& extra) {
  const QString base = app.webUrl();
  if (base.isEmpty()) return false;
  QUrl url(base);
  if (!url.isValid()) return false;
  // A later key replaces the value of an earlier one but keeps its place.
  QList<QPair<QString, QString>> params;
  // For example, with extra ("do","scan") the query starts with do=scan. An extra "from" keeps its
  // place but takes this app's id.
  auto put = [&params](const QString& key, const QString& value) {
    for (auto& p : params) {
      if (p.first == key) {
        p.second = value;
        return;
      }
    }
    params.append({key, value});
  };
  put(QStringLiteral("do"), action);
  for (const auto& [key, value] : extra) put(key, value);
  put(QStringLiteral("from"), QString::fromLatin1(kVeskAppId));
  // Encoded here: "+", "&", "=" and "#" inside a value must stay part of it.
  QByteArray query;
  for (const auto& [key, value] : params) {
    if (!query.isEmpty()) query += '&';
    // Each key and value is percent-encoded, so "a+b" becomes "a%2Bb". StrictMode below keeps that
    // text as it is.
    query += QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
  }
  url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
  if (!url.isValid()) return false;
  return openExternalUrl(url);
}

QString rt(const QString& english) {
  const int lang = familyLanguageIndex(appLang().code());
  if (lang >= 0) {
    const auto& index = catalogueIndex();
    auto it = index.constFind(english);
    if (it != index.constEnd()) {
      // An unknown language, a text missing from the catalogue or an empty translation all fall
      // back to t().
      const char* translated = (*it)->translations[static_cast<size_t>(lang)];
      if (translated && *translated) return QString::fromUtf8(translated);
    }
  }
  return t(english);
}

QString rt(const char* english) { return rt(QString::fromUtf8(english)); }

QString veskAbout(const VeskApp& app) {
  // A translation for the current code is used only when it is not empty; otherwise the English
  // line goes through rt.
  auto it = app.aboutT.find(appLang().code());
  if (it != app.aboutT.end() && !it->second.isEmpty()) return it->second;
  return rt(app.about);
}

void resetVeskRegistryForTests() {
  RegistryState& s = state();
  s.applied.reset();
  s.cacheLoaded = false;
  // Bumping the generation makes fetches still in flight finish silently, without applying or
  // delivering.
  ++s.generation;
  remembered().reset();
  fetchMemory() = FetchMemory{};
}

}  // namespace motors
