/*
 * Keeps the shared list of placement notices and shows it around a page. The VeskPlaces singleton
 * starts from the list and day marks stored in preferences, fetches a fresh list once the first
 * host has painted, caches it per language, remembers which items were closed today, downloads
 * each picture once for every widget that asks, and opens only links with allowed schemes. Each
 * VeskPlacesHost wraps one page widget and rebuilds its top strip, bottom strip and pop-up layer
 * whenever the items, closed marks, theme or language change. Only the outermost host shows
 * notices, and it steers Tab through strips, page and pop-up in one order.
 */
#include "app/family/placements.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QAbstractButton>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QUrlQuery>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <string>

#include "app/family/family_context.h"
#include "app/family/placement_items.h"
#include "app/i18n/i18n.h"
#include "app/platform/url_launcher.h"
#include "app/theme/hud_metrics.h"
#include "app/theme/hud_theme.h"
#include "core/care/care.h"
#include "core/prefs/preferences.h"
#include "weblink/web_requester.h"

namespace motors {

using namespace places;

namespace {

// Added to UTC time so a day ends at local midnight: 19800 seconds is five and a half hours, the
// same offset countdownText appends as +05:30.
constexpr std::int64_t kIstOffsetMs = 19800LL * 1000;
// Used both as the idle and the total limit of the list fetch, so a slow answer is dropped after 8
// seconds in all.
constexpr int kRefreshLimitMs = 8000;
constexpr qint64 kMaxListBytes = 8ll * 1024 * 1024;
constexpr qint64 kMaxPictureBytes = 16ll * 1024 * 1024;
// The idle limit is the network request's transfer timeout; the total limit is enforced by a
// separate single-shot timer in picture().
constexpr int kPictureIdleMs = 15000;
constexpr int kPictureTotalMs = 60000;

// Entries that are not objects are dropped silently: [1, {}, "x"] gives one object.
QList<QJsonObject> objectsOf(const QJsonArray& list) {
  QList<QJsonObject> out;
  for (const QJsonValue& value : list)
    if (value.isObject()) out.append(value.toObject());
  return out;
}

// Preference keys are a fixed prefix plus a language or an item id, e.g. the cache for one
// language or the closed mark for one item.
std::string key(const char* prefix, const QString& rest) { return std::string(prefix) + rest.toStdString(); }

// True when w, or any ancestor below host (host itself excluded), has a name starting
// "vesk-places-", i.e. lies inside a strip or the pop-up layer.
bool isPlacesWidget(const QWidget* w, const QWidget* host) {
  for (const QWidget* p = w; p && p != host; p = p->parentWidget()) {
    const QString name = p->objectName();
    if (name.startsWith(QLatin1String("vesk-places-"))) return true;
  }
  return false;
}

// isVisibleTo the window, not isVisible, so a stop inside a strip or pop-up that is hidden does
// not count, whatever the window's own state.
bool canTakeTab(const QWidget* w) {
  return (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(w->window()) &&
         !w->isWindow();
}

// In findChildren order, not focus order: rebuild only uses it to find a widget by name or pick
// the first one.
QList<QWidget*> tabStopsIn(QWidget* root) {
  QList<QWidget*> out;
  if (!root) return out;
  for (QWidget* w : root->findChildren<QWidget*>())
    if (canTakeTab(w)) out.append(w);
  return out;
}

// The tab stops inside root in the window's own focus order.
QList<QWidget*> chainStopsIn(QWidget* root) {
  QList<QWidget*> out;
  if (!root) return out;
  // Walks the whole focus chain of the window from the window itself, ending on a null link or
  // when it comes back round to the start.
  QWidget* start = root->window();
  QWidget* w = start;
  do {
    if (w != root && root->isAncestorOf(w) && canTakeTab(w)) out.append(w);
    w = w->nextInFocusChain();
  } while (w && w != start);
  return out;
}

// Focus by keyboard, scrolling every area around the widget so it is in view.
void focusInView(QWidget* w, bool next) {
  // The Tab or Backtab reason lets the widget treat the focus as keyboard focus.
  w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
  // Every enclosing scroll area scrolls, so a stop nested in the pop-up's area inside another area
  // is brought fully into view with 4 pixels to spare.
  for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
    if (auto* area = qobject_cast<QScrollArea*>(p)) area->ensureWidgetVisible(w, 4, 4);
}

}  // namespace

// ---- rules ----

QString placeText(const QJsonObject& item, const QString& key, bool trimmed) {
  // Any JSON kind becomes text; a missing or null key gives an empty string. Integers print
  // plainly ("42"), booleans as "true" or "false", arrays and objects as compact JSON.
  const QJsonValue value = item.value(key);
  QString text;
  switch (value.type()) {
    case QJsonValue::String:
      text = value.toString();
      break;
    case QJsonValue::Bool:
      text = value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
      break;
    case QJsonValue::Double: {
      const QVariant v = value.toVariant();
      if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int) {
        text = QString::number(v.toLongLong());
      } else {
        // Shortest round-trip form: 2.5 gives "2.5"; a whole value that reaches this branch as a
        // double, say 3, gets ".0" and reads "3.0", while one printed with an exponent keeps it as
        // it is.
        const double d = value.toDouble();
        text = QString::number(d, 'g', QLocale::FloatingPointShortest);
        if (std::isfinite(d) && d == std::floor(d) && !text.contains(QLatin1Char('e'))) text += QStringLiteral(".0");
      }
      break;
    }
    case QJsonValue::Array:
      text = QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
      break;
    case QJsonValue::Object:
      text = QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
      break;
    default:
      break;
  }
  // Trimming applies to every kind, so " top " compares equal to "top" in rebuild.
  return trimmed ? text.trimmed() : text;
}

std::optional<QColor> placeHex(const QString& text) {
  // Only "#" and exactly six hex digits pass, e.g. "#1a2B3c"; "#abc", "1a2b3c" and "#1a2b3c80"
  // give none.
  if (text.size() != 7 || text[0] != QLatin1Char('#')) return std::nullopt;
  for (int i = 1; i < 7; ++i)
    if (!isxdigit(text[i].unicode()) || text[i].unicode() > 0x7F) return std::nullopt;
  bool ok = false;
  const uint rgb = text.mid(1).toUInt(&ok, 16);
  if (!ok) return std::nullopt;
  // The top byte makes the colour fully opaque.
  return QColor::fromRgb(0xFF000000u | rgb);
}

QString placesDay(std::int64_t msSinceEpoch) {
  const std::int64_t shifted = msSinceEpoch + kIstOffsetMs;
  // Floor division: 18:30 UTC on 1 January 1970 (66600000 ms) shifts to exactly 86400000, day 1,
  // so "1970-01-02" here.
  std::int64_t days = shifted / 86400000;
  // C++ division truncates toward zero, so shifted = -1 first gives day 0; the negative remainder
  // moves it to -1, "1969-12-31".
  if (shifted % 86400000 < 0) --days;  // before 1970: round toward the earlier day
  return QDate(1970, 1, 1).addDays(days).toString(QStringLiteral("yyyy-MM-dd"));
}

QString countdownText(const QString& until, const QString& after, std::int64_t nowMs) {
  // An until value without seconds or zone is read as local time at +05:30; one that carries its
  // own seconds and zone fails this parse and is read by the fallback below.
  QDateTime target = QDateTime::fromString(until + QStringLiteral(":00+05:30"), Qt::ISODate);
  if (!target.isValid()) target = QDateTime::fromString(until, Qt::ISODate);
  if (!target.isValid()) return after;
  const std::int64_t diff = target.toMSecsSinceEpoch() - nowMs;
  // A past or unreadable target shows the after text; a diff of exactly 0 still shows "0h 0m".
  if (diff < 0) return after;
  const std::int64_t minutesTotal = diff / 60000;
  const std::int64_t hoursTotal = diff / 3600000;
  const std::int64_t days = diff / 86400000;
  // For 93900000 ms: days 1, hoursTotal 26 so hours 2, minutesTotal 1565 so minutes 5, giving "1d
  // 2h 5m". Under a day the days part is left out: 45 minutes reads "0h 45m".
  const std::int64_t hours = hoursTotal - 24 * days;
  const std::int64_t minutes = minutesTotal - 60 * hoursTotal;
  QString text;
  if (days >= 1) text += QString::number(days) + QStringLiteral("d ");
  text += QString::number(hours) + QStringLiteral("h ") + QString::number(minutes) + QStringLiteral("m");
  return text;
}

// ---- the state of the run ----

struct VeskPlaces::PictureSlot {
  // Set once the download has finished, whether or not it worked; a failed picture stays a null
  // image, and later askers get it at once with no new download.
  bool done = false;
  QImage image;
  // Each asker's context is held weakly: if it is destroyed before the download ends, its callback
  // is skipped.
  QList<QPair<QPointer<QObject>, std::function<void(const QImage&)>>> waiting;
};

VeskPlaces::VeskPlaces(QObject* parent) : QObject(parent) {}

VeskPlaces& VeskPlaces::instance() {
  // Owned by the application object, so it ends (with its network manager)
  // before Qt does.
  static QPointer<VeskPlaces> places;
  // The guarded pointer turns null if the object is ever deleted, so the next call makes a new
  // one.
  if (!places) places = new VeskPlaces(QCoreApplication::instance());
  return *places;
}

VeskPlaces& veskPlaces() { return VeskPlaces::instance(); }

QString VeskPlaces::today() { return placesDay(familyNowMs()); }

WebRequester& VeskPlaces::requester() {
  // Made on first use and owned by this object; resetForTests deletes it, which ends its calls in
  // flight.
  if (!requester_) requester_ = new WebRequester(this);
  return *requester_;
}

void VeskPlaces::start() {
  // Only the first call does anything, however many hosts are constructed.
  if (started_) return;
  started_ = true;
  QString lang = QStringLiteral("en");
  std::shared_ptr<Preferences> prefs = familyPreferences();
  if (prefs) {
    // An empty saved language counts as none and keeps "en".
    if (auto saved = prefs->getString("app_lang"); saved && !saved->empty()) lang = QString::fromStdString(*saved);
    // A damaged cache only loses the cached items: the marks and the refresh
    // still run, and the refresh writes a good cache again.
    if (auto cached = prefs->getString(key(kPlacesCachePrefix, lang))) {
      const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(*cached));
      // Anything other than an array, including unparsable text, leaves the items empty until the
      // refresh answers.
      if (doc.isArray()) setItems(objectsOf(doc.array()));
    }
    const QString day = today();
    const std::string prefix = kPlacesClosedPrefix;
    QSet<QString> closed;
    // Marks hold the day an item was closed; only marks equal to today count, so an item closed
    // yesterday shows again. Old marks stay in the preferences.
    for (const std::string& k : prefs->keys()) {
      if (k.size() < prefix.size() || k.compare(0, prefix.size(), prefix) != 0) continue;
      auto mark = prefs->getString(k);
      if (mark && QString::fromStdString(*mark) == day) closed.insert(QString::fromStdString(k.substr(prefix.size())));
    }
    // No signal when nothing was closed today, sparing hosts a rebuild.
    if (!closed.isEmpty()) {
      closed_ = closed;
      emit closedChanged();
    }
  }
  // The fetch waits for the first frame: see refreshAfterFirstFrame.
  pendingLang_ = lang;
  refreshPending_ = true;
}

namespace {

// Starts the pending refresh one event-loop turn after the first paint of the
// widgets it watches, then goes.
class FirstFrameWatch : public QObject {
 public:
  // Single-use: go runs at most once, and the watcher deletes itself after the first paint it
  // sees.
  FirstFrameWatch(QObject* parent, std::function<void()> go) : QObject(parent), go_(std::move(go)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && go_) {
      auto go = std::move(go_);
      // Cleared at once, so paints arriving before deleteLater takes effect start nothing more.
      go_ = nullptr;
      // Queued with the parent as context, so the call is dropped if VeskPlaces is gone by then.
      QTimer::singleShot(0, parent(), std::move(go));
      deleteLater();
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void()> go_;
};

}  // namespace

void VeskPlaces::refreshAfterFirstFrame(QWidget* widget) {
  if (!refreshPending_ || !widget) return;
  // One watcher serves every host; the guarded pointer turns null after it deletes itself, so a
  // host shown later while a refresh is still pending installs a new one.
  if (!firstFrameWatch_) {
    // Captured so a reset between install and paint turns the callback into a no-op.
    const int generation = generation_;
    firstFrameWatch_ = new FirstFrameWatch(this, [this, generation] {
      if (!refreshPending_ || generation != generation_) return;
      refresh(pendingLang_);
    });
  }
  // Whichever of the hosts and their windows paints first.
  widget->installEventFilter(firstFrameWatch_);
  widget->window()->installEventFilter(firstFrameWatch_);
}

void VeskPlaces::refresh(const QString& lang) {
  // Cleared before the URL is checked: an empty or invalid URL ends the run with no retry.
  refreshPending_ = false;
  QUrlQuery query;
  // Encoded here: QUrlQuery leaves "+" and "&" of a value as they are.
  query.addQueryItem(QStringLiteral("app"), QString::fromLatin1(QUrl::toPercentEncoding(QString::fromLatin1(kVeskAppId))));
  query.addQueryItem(QStringLiteral("lang"), QString::fromLatin1(QUrl::toPercentEncoding(lang)));
  const QUrl url = familyUrl(QStringLiteral("/api/v1/apps/placements"), query);
  if (url.isEmpty() || !url.isValid()) return;
  HttpLimits limits;
  limits.idleMs = kRefreshLimitMs;
  limits.totalMs = kRefreshLimitMs;
  limits.maxBytes = kMaxListBytes;
  const int generation = generation_;
  requester().get(url, {{"Accept", "application/json"}}, limits,
                  [this, lang, generation](const HttpReply& reply) {
                    // Replies from before a reset and bodies over the limit are dropped; every
                    // other failure reaches applyAnswer, which ignores anything but 200.
                    if (generation != generation_ || reply.tooLarge) return;
                    applyAnswer(lang, reply.status, reply.body);
                  });
}

void VeskPlaces::applyAnswer(const QString& lang, int status, const QByteArray& body) {
  // Any failure leaves both the current items and the cache as they were.
  if (status != 200) return;
  const QJsonDocument doc = QJsonDocument::fromJson(body);
  if (!doc.isObject()) return;
  const QJsonObject answer = doc.object();
  const QJsonValue ok = answer.value(QStringLiteral("ok"));
  const QJsonValue list = answer.value(QStringLiteral("items"));
  // ok must be the boolean true and items an array; {"ok":true,"items":[]} is valid and clears
  // every notice.
  if (!ok.isBool() || !ok.toBool() || !list.isArray()) return;
  // The cache gets the whole array, non-object entries included; objectsOf filters them again at
  // the next start.
  setItems(objectsOf(list.toArray()));
  if (std::shared_ptr<Preferences> prefs = familyPreferences()) {
    // A failed write only costs the next start its cached items.
    prefs->setString(key(kPlacesCachePrefix, lang), QJsonDocument(list.toArray()).toJson(QJsonDocument::Compact).toStdString());
  }
}

void VeskPlaces::setItems(const QList<QJsonObject>& items) {
  // Emits even when nothing changed, so each call rebuilds every host.
  items_ = items;
  emit itemsChanged();
}

void VeskPlaces::close(const QString& id) {
  // Closing an id twice still emits and rewrites the mark with today's day.
  QSet<QString> next = closed_;
  next.insert(id);
  closed_ = next;
  emit closedChanged();
  // Keyed by item id and valued with today's day, which start() compares against the day on the
  // next run.
  if (std::shared_ptr<Preferences> prefs = familyPreferences()) prefs->setString(key(kPlacesClosedPrefix, id), today().toStdString());
}

bool VeskPlaces::open(const QString& address) {
  const QString text = address.trimmed();
  if (text.isEmpty()) return false;
  const QUrl url(text, QUrl::StrictMode);
  if (!url.isValid() || url.scheme().isEmpty()) return false;
  const QString scheme = url.scheme().toLower();
  // Links starting with the chat base pass as text, whatever their scheme; anything else, such as
  // file: or javascript:, returns false and opens nothing.
  const bool allowed = scheme == QLatin1String("https") || scheme == QLatin1String("http") ||
                       scheme == QLatin1String("tel") || scheme == QLatin1String("mailto") ||
                       text.startsWith(QString::fromUtf8(kDefaultChatBase.data(), kDefaultChatBase.size()));
  if (!allowed) return false;
  return openExternalUrl(url);
}

void VeskPlaces::picture(const QUrl& url, QObject* context, std::function<void(const QImage&)> done) {
  const QString scheme = url.scheme().toLower();
  // Pictures come from the web only: never a file of this computer.
  if (!url.isValid() || (scheme != QLatin1String("https") && scheme != QLatin1String("http")) || url.host().isEmpty()) {
    // Called synchronously for refused addresses; callers get a null image at once.
    done(QImage());
    return;
  }
  const QString address = url.toString(QUrl::FullyEncoded);
  // Keyed by the fully encoded address, so two spellings of one URL that encode alike share a
  // download.
  std::shared_ptr<PictureSlot>& slot = pictures_[address];
  if (slot && slot->done) {
    done(slot->image);
    return;
  }
  // Only the first asker starts the download; later askers of the same address join the waiting
  // list.
  const bool first = !slot;
  if (first) slot = std::make_shared<PictureSlot>();
  slot->waiting.append({QPointer<QObject>(context), std::move(done)});
  if (!first) return;
  if (!pictureNet_) pictureNet_ = new QNetworkAccessManager(this);
  QNetworkRequest request(url);
  // Pictures often sit behind a redirect to another host; never from https down to http.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
  request.setTransferTimeout(kPictureIdleMs);
  QNetworkReply* reply = pictureNet_->get(request);
  // A child of the reply, so it dies with it; the 60-second total cuts off a slow trickle that
  // never trips the idle timeout.
  auto* deadline = new QTimer(reply);
  deadline->setSingleShot(true);
  connect(deadline, &QTimer::timeout, reply, &QNetworkReply::abort);
  deadline->start(kPictureTotalMs);
  connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64 total) {
    // total is -1 when the size is unknown, so the received count alone stops an unannounced
    // oversized body.
    if (received > kMaxPictureBytes || total > kMaxPictureBytes) reply->abort();
  });
  // Held by the lambda so the slot survives even if pictures_ is cleared before the reply ends.
  std::shared_ptr<PictureSlot> held = slot;
  connect(reply, &QNetworkReply::finished, this, [reply, held] {
    reply->deleteLater();
    held->done = true;
    // Only 200 with no network error keeps data; any other status leaves a null image.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() == QNetworkReply::NoError && status == 200)
      held->image = QImage::fromData(reply->readAll());
    // The list is emptied before any callback runs, so a callback that asks for the same picture
    // again finds a finished slot and is answered at once.
    const auto waiting = std::exchange(held->waiting, {});
    for (const auto& [context, callback] : waiting)
      if (context) callback(held->image);
  });
}

void VeskPlaces::resetForTests() {
  // Invalidates the first-frame callback and any list reply still on its way.
  ++generation_;
  items_.clear();
  closed_.clear();
  started_ = false;
  refreshPending_ = false;
  pendingLang_.clear();
  pictures_.clear();
  // Deleting through the guarded pointer is a no-op when the watcher has already gone.
  delete firstFrameWatch_.data();
  // Calls in flight end here, and their kept-alive connections with them.
  delete requester_;
  requester_ = nullptr;
  if (pictureNet_) {
    // Disconnected first so the finished handlers of aborted replies never run against the cleared
    // state.
    for (QNetworkReply* reply : pictureNet_->findChildren<QNetworkReply*>()) reply->disconnect();
    delete pictureNet_;
    pictureNet_ = nullptr;
  }
  // Hosts rebuild with nothing to show.
  emit itemsChanged();
  emit closedChanged();
}

// ---- the host ----

namespace {

// A strip of compact items above or below the page: scrolls when they would
// take more than its share of the window.
class Strip : public QWidget {
 public:
  Strip(const QString& name, const QList<QJsonObject>& items, bool top, QWidget* parent)
      : QWidget(parent), top_(top) {
    // The name, starting "vesk-places-", lets isPlacesWidget tell that focus is inside a strip.
    setObjectName(name);
    auto* layout = new QVBoxLayout(this);
    // One pixel on the side toward the page is left for the line paintEvent draws there.
    layout->setContentsMargins(0, top ? 0 : 1, 0, top ? 1 : 0);
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setWidgetResizable(true);
    scroll_->setFocusPolicy(Qt::NoFocus);  // the items' own controls take the keyboard
    content_ = new QWidget;
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (const QJsonObject& item : items) column->addWidget(new PlaceItem(item, true, content_));
    scroll_->setWidget(content_);
    layout->addWidget(scroll_);
  }

  QWidget* content() const { return content_; }

  // The height the items want at this width, held to the share of the window.
  void fit(int width, int windowHeight) {
    // At least 1 pixel: a 600-pixel window gives a cap of 180.
    const int cap = std::max(1, static_cast<int>(windowHeight * kStripMaxShare));
    int wanted = content_->layout()->hasHeightForWidth() ? content_->layout()->totalHeightForWidth(width)
                                                          : content_->sizeHint().height();
    // The extra pixel is the line. When the items will not fit, a scroll bar appears and narrows
    // them, so they are measured again at the narrower width, which may make them taller.
    if (wanted > cap - 1) {
      const int bar = scroll_->verticalScrollBar()->sizeHint().width();
      wanted = content_->layout()->totalHeightForWidth(std::max(1, width - bar));
    }
    // The items keep their height and scroll, rather than being squeezed.
    content_->setMinimumHeight(wanted);
    // With a 600-pixel window, 150 wanted gives a 151-pixel strip; 300 wanted gives 180 and the
    // items scroll.
    setFixedHeight(std::min(wanted + 1, cap));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    // Raised a little over the page: the surface, and a line toward the page.
    const HudPalette& pal = currentHudTheme().colors;
    QPainter p(this);
    p.fillRect(rect(), pal.surface);
    // The line sits at the bottom of a top strip and at the top of a bottom strip.
    p.fillRect(top_ ? QRect(0, height() - 1, width(), 1) : QRect(0, 0, width(), 1), pal.outline);
  }

 private:
  bool top_;
  QScrollArea* scroll_ = nullptr;
  QWidget* content_ = nullptr;
};

// The dark layer over the whole page with the first pop-up item in a card.
// A click on the layer does nothing: only the item's close button ends it.
class PopupLayer : public QWidget {
 public:
  PopupLayer(const QJsonObject& item, QWidget* parent) : QWidget(parent) {
    // The name makes isPlacesWidget treat focus in the pop-up as the notices' own.
    setObjectName(QStringLiteral("vesk-places-popup"));
    // Mouse events are not passed on to the host or the page beneath.
    setAttribute(Qt::WA_NoMousePropagation);
    card_ = new QWidget(this);
    card_->setObjectName(QStringLiteral("vesk-places-popup-card"));
    // The card is a plain widget; its rounded surface is painted in eventFilter.
    card_->installEventFilter(this);
    scroll_ = new QScrollArea(card_);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setWidgetResizable(true);
    scroll_->setFocusPolicy(Qt::NoFocus);
    // Made without a parent; setWidget below takes it into the scroll area.
    item_ = new PlaceItem(item, false);
    item_->setCornerRadius(kPopupRadius);
    scroll_->setWidget(item_);
    item_->installEventFilter(this);
  }

  PlaceItem* item() const { return item_; }

  void fit() {
    // On an 800x600 host the area is 764x564, the card 520 wide at x = 18 + 122 = 140, and
    // vertically centred the same way.
    const QRect area = rect().adjusted(kPopupMargin, kPopupMargin, -kPopupMargin, -kPopupMargin);
    if (area.width() <= 0 || area.height() <= 0) return;
    const int w = std::min(kPopupMaxWidth, area.width());
    QLayout* layout = item_->layout();
    int h = layout->hasHeightForWidth() ? layout->totalHeightForWidth(w) : item_->sizeHint().height();
    // Too tall: a scroll bar will show, so the item is measured again at the narrower width.
    if (h > area.height()) {
      const int bar = scroll_->verticalScrollBar()->sizeHint().width();
      h = layout->hasHeightForWidth() ? layout->totalHeightForWidth(w - bar) : h;
    }
    // The item keeps its full height and scrolls inside a card that is clipped to the area.
    item_->setMinimumHeight(h);
    h = std::min(h, area.height());
    card_->setGeometry(QRect(area.x() + (area.width() - w) / 2, area.y() + (area.height() - h) / 2, w, h));
    scroll_->setGeometry(card_->rect());
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), withOpacity(QColor::fromRgb(hud::prim::kBlack), hud::kScrimOpacity));
  }
  // Clicks and wheel turns on the dark layer are swallowed so nothing reaches the page beneath.
  void mousePressEvent(QMouseEvent* e) override { e->accept(); }
  void mouseReleaseEvent(QMouseEvent* e) override { e->accept(); }
  void mouseDoubleClickEvent(QMouseEvent* e) override { e->accept(); }
  void wheelEvent(QWheelEvent* e) override { e->accept(); }
  void resizeEvent(QResizeEvent*) override { fit(); }
  void keyPressEvent(QKeyEvent* e) override {
    // Esc is the keyboard's close button.
    if (e->key() == Qt::Key_Escape) {
      // The close button is found by a name built from the item's id; without one, Esc goes on to
      // the default handling.
      if (auto* close = findChild<QAbstractButton*>(QStringLiteral("vesk-place-close-") + item_->id())) {
        close->click();
        return;
      }
    }
    QWidget::keyPressEvent(e);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == card_ && event->type() == QEvent::Paint) {
      QPainter p(card_);
      p.setRenderHint(QPainter::Antialiasing);
      p.setPen(Qt::NoPen);
      p.setBrush(currentHudTheme().colors.surface);
      p.drawRoundedRect(QRectF(card_->rect()), kPopupRadius, kPopupRadius);
    } else if (watched == item_ && event->type() == QEvent::LayoutRequest) {
      // A picture arrived: the card takes its new height.
      QTimer::singleShot(0, this, [this] { fit(); });
    }
    return QWidget::eventFilter(watched, event);
  }

  // Tab stays inside the pop-up while it is open.
  bool focusNextPrevChild(bool next) override {
    const QList<QWidget*> stops = chainStopsIn(this);
    if (stops.isEmpty()) return false;
    qsizetype at = stops.indexOf(QApplication::focusWidget());
    // Not focused inside: first or last stop. Otherwise wraps, adding size - 1 for back: with 3
    // stops, back from 0 gives (0 + 2) % 3 = 2.
    at = at < 0 ? (next ? 0 : stops.size() - 1) : (at + (next ? 1 : stops.size() - 1)) % stops.size();
    focusInView(stops[at], next);
    return true;
  }

 private:
  QWidget* card_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  PlaceItem* item_ = nullptr;
};

}  // namespace

VeskPlacesHost::VeskPlacesHost(QWidget* child, QWidget* parent) : QWidget(parent), child_(child) {
  setObjectName(QStringLiteral("vesk-places"));
  layout_ = new QVBoxLayout(this);
  layout_->setContentsMargins(0, 0, 0, 0);
  layout_->setSpacing(0);
  if (child_) {
    child_->setParent(this);
    // Stretch 1 lets the page take all space the strips leave.
    layout_->addWidget(child_, 1);
  }
  VeskPlaces& places = veskPlaces();
  // Any of these four signals rebuilds every notice from scratch.
  connect(&places, &VeskPlaces::itemsChanged, this, &VeskPlacesHost::rebuild);
  connect(&places, &VeskPlaces::closedChanged, this, &VeskPlacesHost::rebuild);
  connect(&hudThemeNotifier(), &HudThemeNotifier::changed, this, &VeskPlacesHost::rebuild);
  connect(&appLang(), &AppLang::changed, this, &VeskPlacesHost::rebuild);
  // Started before the first rebuild, so cached items and today's closed marks already show in it.
  places.start();
  rebuild();
}

VeskPlacesHost::~VeskPlacesHost() = default;

// True when any ancestor is a host; then only the outer one shows notices.
bool VeskPlacesHost::nested() const {
  for (QWidget* p = parentWidget(); p; p = p->parentWidget())
    if (qobject_cast<const VeskPlacesHost*>(p)) return true;
  return false;
}

void VeskPlacesHost::scheduleRebuild() {
  // Many requests in one event-loop turn collapse into one rebuild.
  if (rebuildQueued_) return;
  rebuildQueued_ = true;
  QTimer::singleShot(0, this, [this] {
    rebuildQueued_ = false;
    rebuild();
  });
}

void VeskPlacesHost::rebuild() {
  QWidget* focus = QApplication::focusWidget();
  // Only focus inside this host's own notices is remembered, by object name, because those widgets
  // are about to be recreated.
  const bool focusWasOurs = focus && isAncestorOf(focus) && isPlacesWidget(focus, this);
  const QString focusName = focusWasOurs ? focus->objectName() : QString();
  for (QWidget** part : {&top_, &bottom_, &popup_}) {
    if (!*part) continue;
    // Taken out now, deleted later: the click that closed an item may still be running in it.
    (*part)->hide();
    layout_->removeWidget(*part);
    (*part)->setParent(nullptr);
    (*part)->deleteLater();
    *part = nullptr;
  }
  // A nested host shows nothing; its page keeps its place in the layout.
  shownNested_ = nested();
  if (shownNested_) return;

  const VeskPlaces& places = veskPlaces();
  QList<QJsonObject> top, bottom, popup;
  for (const QJsonObject& item : places.items()) {
    // Items without an id give an empty id, matched only by an empty closed id.
    if (places.closed().contains(placeText(item, QStringLiteral("id")))) continue;
    // Any position other than top, bottom or popup leaves the item unshown.
    const QString pos = placeText(item, QStringLiteral("pos"));
    if (pos == QLatin1String("top"))
      top.append(item);
    else if (pos == QLatin1String("bottom"))
      bottom.append(item);
    else if (pos == QLatin1String("popup"))
      popup.append(item);
  }

  if (!top.isEmpty()) {
    auto* strip = new Strip(QStringLiteral("vesk-places-top"), top, true, this);
    strip->content()->installEventFilter(this);
    top_ = strip;
    // Inserted at index 0, above the page; the bottom strip goes after it.
    layout_->insertWidget(0, top_);
    top_->show();
  }
  if (!bottom.isEmpty()) {
    auto* strip = new Strip(QStringLiteral("vesk-places-bottom"), bottom, false, this);
    strip->content()->installEventFilter(this);
    bottom_ = strip;
    layout_->addWidget(bottom_);
    bottom_->show();
  }
  if (!popup.isEmpty()) {
    // Only the first pop-up item shows; closing it emits closedChanged, and the rebuild that
    // follows shows the next one.
    popup_ = new PopupLayer(popup.first(), this);
    // Not in the layout: it covers the whole host and is raised above the strips and the page.
    popup_->setGeometry(rect());
    popup_->raise();
    popup_->show();
  }
  fitStrips();
  fitPopup();
  layout_->activate();

  // Runs when focus was in the notices, or a pop-up now exists and focus is nowhere or inside this
  // host; focus in another window is left alone.
  if (focusWasOurs || (popup_ && (!focus || isAncestorOf(focus)))) {
    // Focus goes where the user was, or into the pop-up that now covers the page.
    QWidget* target = nullptr;
    // The pop-up comes first, so it takes focus whenever it exists.
    for (QWidget* part : {popup_, top_, bottom_}) {
      if (!part || target) continue;
      const QList<QWidget*> stops = tabStopsIn(part);
      for (QWidget* w : stops)
        if (w->objectName() == focusName) target = w;
      if (!target && !stops.isEmpty()) target = stops.first();
    }
    // With no notice left to take it, focus that was in the notices moves to the page.
    if (target)
      target->setFocus(Qt::OtherFocusReason);
    else if (child_ && focusWasOurs)
      child_->setFocus(Qt::OtherFocusReason);
  }
}

void VeskPlacesHost::fitStrips() {
  // The strips' share is of the window's height, not of this host's.
  const int windowHeight = window() ? window()->height() : height();
  for (QWidget* part : {top_, bottom_})
    if (auto* strip = static_cast<Strip*>(part)) strip->fit(width(), windowHeight);
}

void VeskPlacesHost::fitPopup() {
  if (!popup_) return;
  popup_->setGeometry(rect());
  static_cast<PopupLayer*>(popup_)->fit();
}

bool VeskPlacesHost::event(QEvent* event) {
  // Deferred because the widget is still being moved to its new parent.
  if (event->type() == QEvent::ParentChange && nested() != shownNested_) {
    // Inside another host now, or no longer: only the outer one shows the notices.
    scheduleRebuild();
  }
  return QWidget::event(event);
}

bool VeskPlacesHost::eventFilter(QObject* watched, QEvent* event) {
  // A strip's items changed size, for example when a picture loaded; the strip is refitted one
  // turn later, once the layout has settled.
  if (event->type() == QEvent::LayoutRequest &&
      ((top_ && watched == static_cast<Strip*>(top_)->content()) ||
       (bottom_ && watched == static_cast<Strip*>(bottom_)->content()))) {
    QTimer::singleShot(0, this, [this] { fitStrips(); });
  }
  return QWidget::eventFilter(watched, event);
}

void VeskPlacesHost::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  fitStrips();
  fitPopup();
}

void VeskPlacesHost::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Placed inside another host since the last look (a pushed page is wrapped
  // before it joins the shell): settle it before the first paint.
  if (nested() != shownNested_) rebuild();
  fitStrips();
  // The first host to be shown arms the pending list fetch.
  veskPlaces().refreshAfterFirstFrame(this);
}

bool VeskPlacesHost::focusNextPrevChild(bool next) {
  // A nested host, or one showing no notices, leaves Tab to Qt.
  if (nested() || (!top_ && !bottom_ && !popup_)) return QWidget::focusNextPrevChild(next);
  if (popup_) {
    // Tab from the page goes into the pop-up that covers it.
    const QList<QWidget*> stops = chainStopsIn(popup_);
    if (!stops.isEmpty()) {
      // Entering from the page lands on the pop-up's first stop going forward, its last going
      // back.
      focusInView(stops[next ? 0 : stops.size() - 1], next);
      return true;
    }
  }
  // The rows in order: the top strip, the page, the bottom strip.
  QList<QWidget*> stops = chainStopsIn(top_);
  stops += chainStopsIn(child_);
  stops += chainStopsIn(bottom_);
  if (stops.isEmpty()) return QWidget::focusNextPrevChild(next);
  QWidget* focus = QApplication::focusWidget();
  qsizetype at = stops.indexOf(focus);
  // Focus on a part of a compound widget: the window's chain is followed until it meets a known
  // stop.
  if (at < 0 && focus && isAncestorOf(focus)) {
    // A widget that is no stop of its own (a part of a compound one): the
    // next stop along the window's order.
    for (QWidget* w = focus;;) {
      w = next ? w->nextInFocusChain() : w->previousInFocusChain();
      if (!w || w == focus) break;
      if (const qsizetype found = stops.indexOf(w); found >= 0) {
        focusInView(w, next);
        return true;
      }
    }
  }
  // Not a stop: start just before the first or just after the last.
  if (at < 0) at = next ? -1 : stops.size();
  at = next ? at + 1 : at - 1;
  if (at < 0 || at >= stops.size()) {
    // Past either end: leave the host as the window's order says (for the
    // main window's single host that comes back round to the other end).
    if (parentWidget() && !isWindow()) {
      // Qt's own move is kept only if focus really changed and left this host; otherwise the order
      // wraps.
      const QWidget* before = QApplication::focusWidget();
      if (QWidget::focusNextPrevChild(next) && QApplication::focusWidget() != before &&
          !isAncestorOf(QApplication::focusWidget()))
        return true;
    }
    // Wraps round to the other end of the joined list.
    at = next ? 0 : stops.size() - 1;
  }
  focusInView(stops[at], next);
  return true;
}

}  // namespace motors
