#pragma once
// The help page: help topics (from the family's help service, saved on the
// device, or built in), a search, questions to the help service, a support
// ticket and a link to the full help centre.

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "app/app_export.h"
#include "app/theme/hud_panel.h"

class QAction;
class QBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace motors {

using HelpTopics = QList<QJsonObject>;

// The topics of a help document: a JSON list, or an object whose "topics" is
// that list; elements that are not objects are skipped. Empty on any error.
APP_EXPORT HelpTopics veskHelpDecode(const QByteArray& text);
// The help document compiled into the program (seven topics).
APP_EXPORT QByteArray veskHelpBuiltInDocument();
// The topics saved by the last good refresh ("vesk.help.topics"), else the built-in ones.
APP_EXPORT HelpTopics veskHelpSaved();
// Fetches the topics from the help service (8 s). done gets none on any failure or
// an empty list; a non-empty list is saved first. done runs later, never once
// context has gone.
APP_EXPORT void veskHelpRefresh(QObject* context, std::function<void(std::optional<HelpTopics>)> done);
// Posts body to "/api/v1/help/" + name. done gets the answer object with "_status"
// added (whatever the status), or none without a JSON object (except for status 429, which
// always comes back). Never once context has gone.
APP_EXPORT void veskHelpPost(const QString& name, const QJsonObject& body, QObject* context,
                             std::function<void(std::optional<QJsonObject>)> done);

// What a search looks through: title, summary, purpose, tags and steps, lower case.
APP_EXPORT QString veskHelpSearchText(const QJsonObject& topic);
// The topics shown for a query (every word must match), those with openId first.
APP_EXPORT HelpTopics veskHelpShown(const HelpTopics& topics, const QString& query,
                                    const std::optional<QString>& openId);
// The text form of a JSON value as an answer shows it ("" for none).
APP_EXPORT QString veskHelpText(const QJsonValue& value);

// One topic as an expandable card: icon, title and summary; opened, the purpose
// and the lists. Mouse, Enter and Space open and close it.
class APP_EXPORT HelpTopicCard : public HudPanel {
  Q_OBJECT
 public:
  explicit HelpTopicCard(const QJsonObject& topic, bool expanded, QWidget* parent = nullptr);
  QString topicId() const { return id_; }
  bool isExpanded() const { return expanded_; }
  void setExpanded(bool expanded);

 signals:
  void expandedChanged(bool expanded);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void updateChevron();

  QString id_;
  QWidget* body_;
  QLabel* chevron_;
  bool expanded_ = false;
};

class APP_EXPORT VeskHelpPage : public QWidget {
  Q_OBJECT
 public:
  explicit VeskHelpPage(QWidget* parent = nullptr);
  ~VeskHelpPage() override;

  // Sends the question typed (the Ask button and Enter in the question field).
  void ask();
  // Opens the Contact support dialog.
  void contactSupport();

  // Read by tests and the snapshot tool.
  const HelpTopics& topics() const { return topics_; }
  bool isOffline() const { return offline_; }
  bool isAsking() const { return asking_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Chat {
    QString question;
    std::optional<QString> answer;
    QList<QJsonObject> sources;
  };

  void retranslate();
  void restyle();
  void renderChats();
  void renderTopics();
  void renderAsking();
  void openSource(const QJsonObject& source);
  void sendTicket(const QString& name, const QString& contact, const QString& message);
  void fixTabOrder();
  void fitButtons();

  HelpTopics topics_;
  bool offline_ = false;
  QString query_;
  std::optional<QString> openId_;
  std::vector<Chat> chats_;  // newest first
  bool asking_ = false;
  // Per topic id and whether it was the opened one: is its card expanded.
  QMap<QPair<QString, bool>, bool> expanded_;

  QLineEdit* question_ = nullptr;
  QPushButton* askButton_ = nullptr;
  QWidget* chatsBox_ = nullptr;
  QVBoxLayout* chatsLayout_ = nullptr;
  QLabel* offlineLine_ = nullptr;
  QLineEdit* search_ = nullptr;
  QAction* searchIcon_ = nullptr;
  QWidget* topicsBox_ = nullptr;
  QVBoxLayout* topicsLayout_ = nullptr;
  QBoxLayout* buttonsRow_ = nullptr;
  QPushButton* contact_ = nullptr;
  QPushButton* center_ = nullptr;
  QTimer spin_;
  int spinAngle_ = 0;
};

}  // namespace motors
