#pragma once
// Notices the family web host places in the app: banners in a strip above or
// below the pages, or one pop-up card over them. The items received last are
// kept per language and shown at the next start; they are fetched again once
// per run, after the first frame. The user may close any item for the rest of
// the Indian calendar day.

#include <QColor>
#include <QHash>
#include <QImage>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "app/app_export.h"

class QHBoxLayout;
class QNetworkAccessManager;
class QVBoxLayout;

namespace motors {

class WebRequester;

// Preference keys.
inline constexpr const char* kPlacesCachePrefix = "vesk.places.";          // + language code
inline constexpr const char* kPlacesClosedPrefix = "vesk.places.closed.";  // + item id

// A member of an item in its text form ("" when missing or null), trimmed unless asked not to.
APP_EXPORT QString placeText(const QJsonObject& item, const QString& key, bool trimmed = true);
// "#" followed by exactly six hexadecimal digits gives that opaque colour; anything else none.
APP_EXPORT std::optional<QColor> placeHex(const QString& text);
// The calendar day in Indian Standard Time (UTC + 5:30) of an instant, as "yyyy-MM-dd".
APP_EXPORT QString placesDay(std::int64_t msSinceEpoch);
// A countdown to "until" (Indian time "yyyy-MM-ddTHH:mm", or any ISO date-time)
// at the instant given: "1d 2h 5m", "2h 0m"; "after" once passed or unreadable.
APP_EXPORT QString countdownText(const QString& until, const QString& after, std::int64_t nowMs);

// The placements of this run: the items and the ids closed today. One for the
// whole run; every host shows the same state.
class APP_EXPORT VeskPlaces : public QObject {
  Q_OBJECT
 public:
  static VeskPlaces& instance();

  const QList<QJsonObject>& items() const { return items_; }
  const QSet<QString>& closed() const { return closed_; }

  // Once per run: the cached items of the app's language and today's closed
  // marks. The fetch waits for the first frame (see refreshAfterFirstFrame).
  void start();
  bool started() const { return started_; }
  // Fetches the items of that language; an answer that is not usable changes nothing.
  void refresh(const QString& lang);
  // Runs the refresh start() left pending, one event-loop turn after the window
  // (or the widget) first paints. Nothing when no refresh is pending.
  void refreshAfterFirstFrame(QWidget* widget);
  bool refreshPending() const { return refreshPending_; }
  // Hides the item for the rest of today (and this run), and remembers it.
  void close(const QString& id);
  // Opens an https, http, tel or mailto address (or a chat link); anything else is ignored.
  static bool open(const QString& address);

  // Today in Indian Standard Time, from the family clock.
  static QString today();

  // Replaces the items in one step, as an answer of the host does (previews, tests).
  void setItems(const QList<QJsonObject>& items);

  // A picture from a web address, loaded once per run and shared by every host.
  // done gets a null image when it cannot be loaded; it never runs after context has gone.
  void picture(const QUrl& url, QObject* context, std::function<void(const QImage&)> done);

  // Tests: back to the state before start(), forgetting the loaded pictures.
  void resetForTests();

 signals:
  void itemsChanged();
  void closedChanged();

 private:
  explicit VeskPlaces(QObject* parent);
  WebRequester& requester();
  void applyAnswer(const QString& lang, int status, const QByteArray& body);

  QList<QJsonObject> items_;
  QSet<QString> closed_;
  bool started_ = false;
  bool refreshPending_ = false;
  QString pendingLang_;
  WebRequester* requester_ = nullptr;
  QNetworkAccessManager* pictureNet_ = nullptr;
  QPointer<QObject> firstFrameWatch_;
  struct PictureSlot;
  QHash<QString, std::shared_ptr<PictureSlot>> pictures_;
  int generation_ = 0;  // bumped by resetForTests: late answers of an earlier state are dropped
};

APP_EXPORT VeskPlaces& veskPlaces();

// Wraps a page: a strip of notices above and below it and one pop-up card over
// it. A host inside another host shows the page alone: the outer one already
// shows the notices around the whole window.
class APP_EXPORT VeskPlacesHost : public QWidget {
  Q_OBJECT
 public:
  explicit VeskPlacesHost(QWidget* child, QWidget* parent = nullptr);
  ~VeskPlacesHost() override;

  QWidget* child() const { return child_; }
  QWidget* topStrip() const { return top_; }
  QWidget* bottomStrip() const { return bottom_; }
  QWidget* popupLayer() const { return popup_; }

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool focusNextPrevChild(bool next) override;

 private:
  bool nested() const;
  void scheduleRebuild();
  void rebuild();
  void fitStrips();
  void fitPopup();

  QPointer<QWidget> child_;
  QVBoxLayout* layout_ = nullptr;
  QWidget* top_ = nullptr;
  QWidget* bottom_ = nullptr;
  QWidget* popup_ = nullptr;
  bool rebuildQueued_ = false;
  bool shownNested_ = false;
};

}  // namespace motors
