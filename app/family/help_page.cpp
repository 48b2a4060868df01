/*
 * Builds the in-app help page: a question box whose answers come from the family web host with
 * chips linking to source topics, a searchable list of expandable topic cards, and buttons to
 * contact support or open the full help centre. Topics show at once from the preference store, or
 * from the built-in document when nothing usable is saved, and are then replaced by one fetch
 * whose result is also saved back. Network calls go through a WebRequester parented to the caller
 * and report failure as an empty optional. Chats and cards are rebuilt from scratch on each
 * change, after which the tab order is set again.
 */
#include "app/family/help_page.h"

#include <QAction>
#include <QDialog>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>

#include "app/family/family_context.h"
#include "app/family/registry.h"
#include "app/i18n/i18n.h"
#include "app/platform/url_launcher.h"
#include "app/screens/filter_chips.h"
#include "app/screens/list_card.h"
#include "app/screens/list_labels.h"
#include "app/screens/vehicle_form_kit.h"
#include "app/theme/hud_metrics.h"
#include "app/theme/hud_theme.h"
#include "app/theme/icons.h"
#include "app/widgets/clear_layout.h"
#include "app/widgets/fitted_lines.h"
#include "app/widgets/flow_layout.h"
#include "app/widgets/message_bar.h"
#include "app/widgets/spinner_icon.h"
#include "core/prefs/preferences.h"
#include "weblink/web_requester.h"

namespace motors {

namespace {

// Preference key under which the last fetched topics are kept as a compact JSON array;
// veskHelpSaved reads it back.
constexpr const char* kTopicsKey = "vesk.help.topics";
// Both the idle and the total limit get the same value: 8 s for the topic fetch and 30 s for
// posts. Bodies over 4 MiB are flagged tooLarge and treated as failure.
constexpr int kTopicsMs = 8000;
constexpr int kPostMs = 30000;
constexpr qint64 kMaxAnswerBytes = 4ll * 1024 * 1024;

constexpr int kPageMargin = 12;
constexpr int kCardGap = 8;
constexpr int kRowGap = 8;
constexpr int kChipGap = 6;
constexpr int kChevronSize = 22;
constexpr int kIconBox = 34;  // emoji differ in width; titles line up anyway
constexpr int kSummaryLines = 2;
constexpr int kMessageMinLines = 3;
constexpr int kMessageMaxLines = 6;
constexpr int kDialogMinWidth = 360;
constexpr int kSpinnerMs = 80;
constexpr int kSpinnerSize = 18;

// English source texts that go through rt when shown; kNoInternet serves both the offline line and
// a question that got no reply.
const QString kNoInternet = QStringLiteral("No internet — showing the help saved on this device.");
const QString kTooMany = QStringLiteral("Too many requests — please try again later.");
const QString kCouldNotSend = QStringLiteral("Could not send — please try again.");

// Each array element is turned into text with veskHelpText, and empty results are dropped; a value
// that is not an array gives an empty list.
QStringList textList(const QJsonValue& value) {
  QStringList out;
  for (const QJsonValue& item : value.toArray()) {
    const QString text = veskHelpText(item);
    if (!text.isEmpty()) out << text;
  }
  return out;
}

// A missing key reads as an undefined value, which veskHelpText turns into an empty string.
QString member(const QJsonObject& topic, const char* key) { return veskHelpText(topic.value(QLatin1String(key))); }

// Lower-cased and split on runs of whitespace, so "  Oil  Change " gives ["oil", "change"] and a
// blank query gives no words.
QStringList queryWords(const QString& query) {
  return query.toLower().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
}

// A label of plain text cut after a number of lines, the last one ending in an ellipsis.
class ClampedLabel : public QWidget {
 public:
  ClampedLabel(const QString& text, int lines, QWidget* parent) : QWidget(parent), text_(text), lines_(lines) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // The height-for-width flag lives on the size policy, so the policy is read back, flagged and
    // set again; layouts then ask heightForWidth for a height that fits the width they give.
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAccessibleName(text);
  }
  bool hasHeightForWidth() const override { return true; }
  // Height is the number of lines fittedLines returns at that width times the line spacing; for
  // example, two lines at 17 px spacing give 34.
  int heightForWidth(int width) const override { return lay(width).size() * fontMetrics().lineSpacing(); }
  QSize sizeHint() const override {
    // Before the label is laid out its width can be 0, so the height hint is measured at no less
    // than 200 px; the preferred width is that of the first 60 characters.
    return {fontMetrics().horizontalAdvance(text_.left(60)), heightForWidth(std::max(width(), 200))};
  }
  // A small minimum, about eight average characters by one line, so a narrow card can still shrink
  // the label.
  QSize minimumSizeHint() const override { return {fontMetrics().averageCharWidth() * 8, fontMetrics().height()}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setPen(currentHudTheme().colors.muted);
    const QStringList lines = lay(width());
    // The first baseline sits one ascent down, so the top line starts at y = 0.
    int y = fontMetrics().ascent();
    for (const QString& line : lines) {
      p.drawText(0, y, line);
      y += fontMetrics().lineSpacing();
    }
  }

 private:
  QStringList lay(int width) const { return fittedLines(text_, font(), width, lines_); }

  QString text_;
  int lines_;
};


// The plain-text format shows angle brackets in topic strings literally instead of reading them as
// rich text.
QLabel* wrapped(const QString& text, QWidget* parent, const QFont& font) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setFont(font);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  return label;
}


// Drops every "**" marker but keeps the words: "Tap **Save**" becomes "Tap Save".
QString withoutMarkers(QString text) { return text.remove(QStringLiteral("**")); }

}  // namespace

// --- Topics, search and the help service ---------------------------------------------------------

QString veskHelpText(const QJsonValue& value) {
  // Turns any JSON value into display text, so topic fields given as numbers, flags or nested
  // values still show.
  switch (value.type()) {
    case QJsonValue::String:
      return value.toString();
    case QJsonValue::Double: {
      const double v = value.toDouble();
      // Whole numbers below 9e15 in magnitude print without a fraction (3.0 gives "3"), a range in
      // which the cast to qint64 is exact. Other numbers print with 17 significant digits; for
      // example, 2.5 gives "2.5".
      if (std::floor(v) == v && std::abs(v) < 9e15) return QString::number(static_cast<qint64>(v));
      return QString::number(v, 'g', 17);
    }
    case QJsonValue::Bool:
      return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Array:
      // Arrays and objects come out as their compact JSON text.
      return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
      return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    // Null and undefined values become an empty string, which callers treat as absent.
    default:
      return {};
  }
}

// Accepts either a bare array of topics or an object holding one under "topics". A parse error
// yields an empty list, and non-object entries are skipped.
HelpTopics veskHelpDecode(const QByteArray& text) {
  HelpTopics topics;
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
  if (error.error != QJsonParseError::NoError) return topics;
  QJsonArray list;
  if (doc.isArray()) list = doc.array();
  else if (doc.isObject()) list = doc.object().value(QStringLiteral("topics")).toArray();
  for (const QJsonValue& item : list) {
    if (item.isObject()) topics << item.toObject();
  }
  return topics;
}

HelpTopics veskHelpSaved() {
  HelpTopics topics;
  if (std::shared_ptr<Preferences> prefs = familyPreferences()) {
    // Nothing is read once the preference store has been released.
    if (auto text = prefs->getString(kTopicsKey)) topics = veskHelpDecode(QByteArray::fromStdString(*text));
  }
  // A saved list that decodes to nothing falls through to the built-in document, just as a missing
  // one does.
  if (topics.isEmpty()) topics = veskHelpDecode(veskHelpBuiltInDocument());
  return topics;
}

// Fetches this app's topics; finish deletes the requester later and hands the result to done, if
// one was given.
void veskHelpRefresh(QObject* context, std::function<void(std::optional<HelpTopics>)> done) {
  const QUrl url = familyUrl(QStringLiteral("/api/v1/help/app/%1").arg(QLatin1String(kVeskAppId)));
  auto* web = new WebRequester(context);
  auto finish = [web, done](std::optional<HelpTopics> topics) {
    web->deleteLater();
    if (done) done(std::move(topics));
  };
  if (!url.isValid() || url.isEmpty()) {
    // A refused host still answers through a zero-delay timer, so in this case too done runs only
    // after this function has returned.
    QTimer::singleShot(0, web, [finish] { finish(std::nullopt); });
    return;
  }
  HttpLimits limits;
  limits.idleMs = kTopicsMs;
  limits.totalMs = kTopicsMs;
  limits.maxBytes = kMaxAnswerBytes;
  web->get(url, {{"Accept", "application/json"}}, limits, [finish](const HttpReply& reply) {
    // Anything but 200, an oversize body, or a body that decodes to no topics counts as a failure,
    // so an empty answer never replaces the saved topics.
    if (reply.status != 200 || reply.tooLarge) return finish(std::nullopt);
    HelpTopics topics = veskHelpDecode(reply.body);
    if (topics.isEmpty()) return finish(std::nullopt);
    if (std::shared_ptr<Preferences> prefs = familyPreferences()) {
      QJsonArray list;
      for (const QJsonObject& topic : topics) list.append(topic);
      // Saved as a bare array, a form veskHelpDecode accepts, and only after a successful decode.
      prefs->setString(kTopicsKey, QJsonDocument(list).toJson(QJsonDocument::Compact).toStdString());
    }
    finish(std::move(topics));
  });
}

// Posts body as compact JSON to the named help endpoint; finish deletes the requester later and
// passes the answer to done.
void veskHelpPost(const QString& name, const QJsonObject& body, QObject* context,
                  std::function<void(std::optional<QJsonObject>)> done) {
  // name is appended to the help path as given, for example "ask" or "ticket".
  const QUrl url = familyUrl(QStringLiteral("/api/v1/help/") + name);
  auto* web = new WebRequester(context);
  auto finish = [web, done](std::optional<QJsonObject> answer) {
    web->deleteLater();
    if (done) done(std::move(answer));
  };
  // As in veskHelpRefresh, a refused host reports failure through a zero-delay timer.
  if (!url.isValid() || url.isEmpty()) {
    QTimer::singleShot(0, web, [finish] { finish(std::nullopt); });
    return;
  }
  HttpLimits limits;
  limits.idleMs = kPostMs;
  limits.totalMs = kPostMs;
  limits.maxBytes = kMaxAnswerBytes;
  web->post(url, {{"Content-Type", "application/json"}, {"Accept", "application/json"}},
            QJsonDocument(body).toJson(QJsonDocument::Compact), limits, [finish](const HttpReply& reply) {
              // A status of 0 or an oversize body fails outright; any other status, including an
              // error code with a JSON object body, is passed on.
              if (reply.status == 0 || reply.tooLarge) return finish(std::nullopt);
              const QJsonDocument doc = QJsonDocument::fromJson(reply.body);
              // A refusal for too many requests says so even when a front sends it without JSON.
              if (!doc.isObject() && reply.status != 429) return finish(std::nullopt);
              // For a 429 without a JSON object this is empty; the HTTP status is added as
              // "_status" so callers can tell a rate limit from an answer.
              QJsonObject answer = doc.object();
              answer.insert(QStringLiteral("_status"), reply.status);
              finish(std::move(answer));
            });
}

// Only title, summary, purpose, tags and steps are searched; flow and tips are not.
QString veskHelpSearchText(const QJsonObject& topic) {
  QStringList parts{member(topic, "title"), member(topic, "summary"), member(topic, "purpose")};
  parts << textList(topic.value(QStringLiteral("tags"))) << textList(topic.value(QStringLiteral("steps")));
  return parts.join(QLatin1Char(' ')).toLower();
}

// Every query word must appear as a substring of the topic's search text, so "oil filt" matches a
// topic mentioning "oil filter". With no words, all_of is true and every topic shows.
HelpTopics veskHelpShown(const HelpTopics& topics, const QString& query, const std::optional<QString>& openId) {
  const QStringList words = queryWords(query);
  HelpTopics shown;
  for (const QJsonObject& topic : topics) {
    // The search text is built only when there is a query.
    const QString text = words.isEmpty() ? QString() : veskHelpSearchText(topic);
    if (std::all_of(words.begin(), words.end(), [&](const QString& w) { return text.contains(w); })) shown << topic;
  }
  if (!openId) return shown;
  HelpTopics first, rest;
  // Moves the opened topic to the front and keeps the others in order: [a, b, c] with openId b
  // gives [b, a, c].
  for (const QJsonObject& topic : shown) (member(topic, "id") == *openId ? first : rest) << topic;
  return first + rest;
}

// --- Topic card --------------------------------------------------------------------------------

HelpTopicCard::HelpTopicCard(const QJsonObject& topic, bool expanded, QWidget* parent)
    : HudPanel(0.35, std::nullopt, parent), id_(member(topic, "id")) {
  // The object name carries the topic id, so a card can be found by it.
  setObjectName(QStringLiteral("help.topic.") + id_);
  setCursor(Qt::PointingHandCursor);
  // Strong focus lets the card be reached with Tab and toggled from the keyboard.
  setFocusPolicy(Qt::StrongFocus);
  const QString title = member(topic, "title");
  setAccessibleName(title);
  setAccessibleDescription(member(topic, "summary"));

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(hud::kPanelPadding, hud::kFieldPadding, hud::kPanelPadding, hud::kFieldPadding);
  column->setSpacing(0);

  auto* header = new QHBoxLayout;
  header->setSpacing(hud::kFieldPadding);
  QString iconText = member(topic, "icon");
  // Topics without an icon get a book emoji.
  if (iconText.isEmpty()) iconText = QStringLiteral("📘");
  auto* icon = new QLabel(iconText, this);
  icon->setObjectName(QStringLiteral("help.topic.icon"));
  icon->setTextFormat(Qt::PlainText);
  icon->setFont(hudFont(hud::kTitleLargeSize));
  icon->setFixedWidth(kIconBox);
  icon->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  header->addWidget(icon, 0, Qt::AlignTop);
  auto* titles = new QVBoxLayout;
  titles->setSpacing(2);
  QLabel* heading = wrapped(title, this, hudFont(hud::kTitleMediumSize, hud::kWeightSemiBold));
  heading->setObjectName(QStringLiteral("help.topic.title"));
  titles->addWidget(heading);
  const QString summaryText = member(topic, "summary");
  if (!summaryText.isEmpty()) {
    // The summary is clamped to two lines; the full text stays in the accessible description.
    auto* summary = new ClampedLabel(summaryText, kSummaryLines, this);
    summary->setObjectName(QStringLiteral("help.topic.summary"));
    summary->setFont(hudFont(hud::kSmallSize + 1));
    titles->addWidget(summary);
  }
  header->addLayout(titles, 1);
  chevron_ = new QLabel(this);
  chevron_->setFixedSize(kChevronSize, kChevronSize);
  header->addWidget(chevron_, 0, Qt::AlignTop);
  column->addLayout(header);

  body_ = new QWidget(this);
  body_->setObjectName(QStringLiteral("help.topic.body"));
  auto* lines = new QVBoxLayout(body_);
  // The body's left margin equals the icon column plus its gap, so body text lines up under the
  // title.
  lines->setContentsMargins(kIconBox + hud::kFieldPadding, kRowGap, 0, 0);
  lines->setSpacing(2);
  const QFont bodyFont = hudFont(hud::kBodySize);
  const QString purpose = member(topic, "purpose");
  if (!purpose.isEmpty()) {
    QLabel* label = wrapped(purpose, body_, bodyFont);
    label->setObjectName(QStringLiteral("help.topic.purpose"));
    lines->addWidget(label);
  }
  // An empty or missing list adds nothing, not even its heading. Numbered lists are marked "1.",
  // "2." and so on, and the others get a bullet.
  auto addList = [&](const char* key, const char* heading, bool numbered) {
    const QStringList items = textList(topic.value(QLatin1String(key)));
    if (items.isEmpty()) return;
    lines->addSpacing(kRowGap);
    QLabel* head = wrapped(rt(heading), body_, hudFont(hud::kBodySize, hud::kWeightBold));
    head->setObjectName(QStringLiteral("help.topic.%1.heading").arg(QLatin1String(key)));
    lines->addWidget(head);
    for (int i = 0; i < items.size(); ++i) {
      const QString mark = numbered ? QStringLiteral("%1.").arg(i + 1) : QStringLiteral("•");
      QLabel* item = wrapped(mark + QLatin1Char(' ') + items[i], body_, bodyFont);
      item->setObjectName(QStringLiteral("help.topic.%1.item").arg(QLatin1String(key)));
      lines->addWidget(item);
    }
  };
  addList("steps", "Steps", true);
  addList("flow", "How it works", false);
  addList("tips", "Tips", false);
  column->addWidget(body_);

  // Set directly rather than through setExpanded, so building a card emits no expandedChanged.
  expanded_ = expanded;
  body_->setVisible(expanded);
  updateChevron();
  // The chevron pixmap is tinted with the theme's muted colour, so it is redrawn when the theme
  // changes.
  connect(&hudThemeNotifier(), &HudThemeNotifier::changed, this, [this] { updateChevron(); });
}

void HelpTopicCard::setExpanded(bool expanded) {
  // Setting the same state again does nothing and emits nothing, so listeners see only real
  // changes.
  if (expanded == expanded_) return;
  expanded_ = expanded;
  body_->setVisible(expanded);
  updateChevron();
  emit expandedChanged(expanded);
}

void HelpTopicCard::updateChevron() {
  const QString icon = expanded_ ? QStringLiteral("expand_less") : QStringLiteral("expand_more");
  chevron_->setPixmap(tintedIcon(hudIcon(icon), kChevronSize, currentHudTheme().colors.muted, devicePixelRatioF()));
}

// Taking the press makes the release come here too.
void HelpTopicCard::mousePressEvent(QMouseEvent* event) {
  event->accept();
  // Focus is taken on press, so the focus ring is drawn and keys reach the card.
  setFocus(Qt::MouseFocusReason);
}

void HelpTopicCard::mouseReleaseEvent(QMouseEvent* event) {
  // Toggles only when the left button is released over the card, so dragging off the card cancels
  // the click.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) setExpanded(!expanded_);
}

void HelpTopicCard::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
      setExpanded(!expanded_);
      event->accept();
      return;
    default:
      // Other keys go to the base class, so Tab and the like keep working.
      HudPanel::keyPressEvent(event);
  }
}

void HelpTopicCard::focusInEvent(QFocusEvent* event) {
  HudPanel::focusInEvent(event);
  // Repaints to draw or erase the focus ring.
  update();
}

void HelpTopicCard::focusOutEvent(QFocusEvent* event) {
  HudPanel::focusOutEvent(event);
  update();
}

void HelpTopicCard::paintEvent(QPaintEvent* event) {
  HudPanel::paintEvent(event);
  if (!hasFocus()) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(currentHudTheme().colors.primary, kFocusRingWidth));
  p.setBrush(Qt::NoBrush);
  // Inset by half the pen width, so the whole stroke falls inside the widget.
  const qreal inset = kFocusRingWidth / 2.0;
  p.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), hud::kCardRadius, hud::kCardRadius);
}

// --- The page ----------------------------------------------------------------------------------

VeskHelpPage::VeskHelpPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("help"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("help.scroll"));
  // A resizable content widget with no horizontal scroll bar follows the viewport's width, so
  // labels wrap instead of scrolling sideways.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  outer->addWidget(scroll);
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(kPageMargin, kPageMargin, kPageMargin, kPageMargin);
  column->setSpacing(kPageMargin);

  // The ask card.
  auto* askCard = new HudPanel(0.35, std::nullopt, content);
  askCard->setObjectName(QStringLiteral("help.askCard"));
  auto* askColumn = new QVBoxLayout(askCard);
  askColumn->setContentsMargins(hud::kFieldPadding, hud::kFieldPadding, hud::kFieldPadding, hud::kFieldPadding);
  askColumn->setSpacing(kRowGap);
  auto* askRow = new QHBoxLayout;
  askRow->setSpacing(kRowGap);
  question_ = new QLineEdit(askCard);
  question_->setObjectName(QStringLiteral("help.question"));
  askRow->addWidget(question_, 1);
  askButton_ = new QPushButton(askCard);
  askButton_->setObjectName(QStringLiteral("help.ask"));
  askButton_->setCursor(Qt::PointingHandCursor);
  askRow->addWidget(askButton_);
  askColumn->addLayout(askRow);
  chatsBox_ = new QWidget(askCard);
  chatsBox_->setObjectName(QStringLiteral("help.chats"));
  chatsLayout_ = new QVBoxLayout(chatsBox_);
  chatsLayout_->setContentsMargins(0, 0, 0, 0);
  chatsLayout_->setSpacing(kRowGap);
  // Hidden until the first question; renderChats shows it whenever there are chats.
  chatsBox_->hide();
  askColumn->addWidget(chatsBox_);
  column->addWidget(askCard);
  // Enter in the field and the button both go to ask, which ignores blank text and repeat presses
  // while a reply is pending.
  connect(question_, &QLineEdit::returnPressed, this, &VeskHelpPage::ask);
  connect(askButton_, &QPushButton::clicked, this, &VeskHelpPage::ask);

  offlineLine_ = new QLabel(content);
  offlineLine_->setObjectName(QStringLiteral("help.offline"));
  offlineLine_->setTextFormat(Qt::PlainText);
  offlineLine_->setWordWrap(true);
  offlineLine_->setFont(hudFont(hud::kSmallSize));
  // Shown only after the topic fetch fails.
  offlineLine_->hide();
  column->addWidget(offlineLine_);

  search_ = new QLineEdit(content);
  search_->setObjectName(QStringLiteral("help.search"));
  search_->setClearButtonEnabled(true);
  searchIcon_ = search_->addAction(hudIcon(QStringLiteral("search")), QLineEdit::LeadingPosition);
  column->addWidget(search_);
  // Every keystroke stores the query and rebuilds the topic list.
  connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
    query_ = text;
    renderTopics();
  });

  topicsBox_ = new QWidget(content);
  topicsBox_->setObjectName(QStringLiteral("help.topics"));
  topicsLayout_ = new QVBoxLayout(topicsBox_);
  topicsLayout_->setContentsMargins(0, 0, 0, 0);
  topicsLayout_->setSpacing(kCardGap);
  column->addWidget(topicsBox_);

  // A QBoxLayout rather than a fixed row, so fitButtons can turn it vertical on narrow pages.
  buttonsRow_ = new QBoxLayout(QBoxLayout::LeftToRight);
  buttonsRow_->setSpacing(kRowGap);
  contact_ = new QPushButton(content);
  contact_->setObjectName(QStringLiteral("help.contact"));
  contact_->setProperty("hudVariant", QStringLiteral("outlined"));
  contact_->setCursor(Qt::PointingHandCursor);
  center_ = new QPushButton(content);
  center_->setObjectName(QStringLiteral("help.center"));
  center_->setProperty("hudVariant", QStringLiteral("text"));
  center_->setCursor(Qt::PointingHandCursor);
  buttonsRow_->addWidget(contact_);
  buttonsRow_->addWidget(center_);
  buttonsRow_->addStretch(1);
  column->addLayout(buttonsRow_);
  column->addStretch(1);
  connect(contact_, &QPushButton::clicked, this, &VeskHelpPage::contactSupport);
  connect(center_, &QPushButton::clicked, this, [] {
    const QUrl url = familyUrl(QStringLiteral("/help/"));
    // An empty address means the host was refused, and then nothing opens.
    if (!url.isEmpty()) openExternalUrl(url);
  });
  scroll->setWidget(content);

  spin_.setInterval(kSpinnerMs);
  connect(&spin_, &QTimer::timeout, this, [this] {
    // 30° every 80 ms gives twelve frames per turn, about one turn a second.
    spinAngle_ = (spinAngle_ + 30) % 360;
    askButton_->setIcon(spinnerIcon(spinAngle_, currentHudTheme().colors.muted, devicePixelRatioF(), kSpinnerSize));
  });

  retranslate();
  restyle();
  // Chat and card widgets are built with fixed text, so on a language change they are rebuilt
  // along with the labels retranslate sets.
  connect(&appLang(), &AppLang::changed, this, [this] {
    retranslate();
    renderChats();
    renderTopics();
  });
  connect(&hudThemeNotifier(), &HudThemeNotifier::changed, this, [this] { restyle(); });

  topics_ = veskHelpSaved();
  renderTopics();
  // Saved topics first, so the page is useful at once; the service's answer replaces them.
  veskHelpRefresh(this, [this](std::optional<HelpTopics> fresh) {
    if (fresh) topics_ = std::move(*fresh);
    // A failed fetch keeps the saved or built-in topics and shows the offline line; a successful
    // one hides the line.
    offline_ = !fresh.has_value();
    offlineLine_->setVisible(offline_);
    renderTopics();
  });
}

VeskHelpPage::~VeskHelpPage() = default;

void VeskHelpPage::retranslate() {
  question_->setPlaceholderText(rt("Ask a question about this app"));
  question_->setAccessibleName(rt("Ask a question about this app"));
  askButton_->setAccessibleName(rt("Ask"));
  renderAsking();
  offlineLine_->setText(rt(kNoInternet));
  search_->setPlaceholderText(rt("Search help"));
  search_->setAccessibleName(rt("Search help"));
  // The icon is a button of its own to a screen reader.
  searchIcon_->setText(rt("Search help"));
  searchIcon_->setToolTip(rt("Search help"));
  // The clear button's action is looked up by its object name; if it is not found, it is left as
  // it is.
  if (auto* clear = search_->findChild<QAction*>(QStringLiteral("_q_qlineeditclearaction"))) {
    clear->setText(t("Clear"));
    clear->setToolTip(t("Clear"));
  }
  contact_->setText(QStringLiteral("🎫 ") + rt("Contact support"));
  contact_->setAccessibleName(rt("Contact support"));
  center_->setText(QStringLiteral("📚 ") + rt("Open the full Help Center"));
  center_->setAccessibleName(rt("Open the full Help Center"));
  fitButtons();
}

void VeskHelpPage::restyle() {
  setTextColour(offlineLine_, currentHudTheme().colors.danger);
  searchIcon_->setIcon(hudIcon(QStringLiteral("search")));
}

// While a question is pending, the button is disabled and shows the spinner instead of its text;
// the timer is started only if it is not already running.
void VeskHelpPage::renderAsking() {
  askButton_->setEnabled(!asking_);
  if (asking_) {
    askButton_->setText(QString());
    askButton_->setIcon(spinnerIcon(spinAngle_, currentHudTheme().colors.muted, devicePixelRatioF(), kSpinnerSize));
    askButton_->setIconSize(QSize(kSpinnerSize, kSpinnerSize));
    if (!spin_.isActive()) spin_.start();
  } else {
    spin_.stop();
    askButton_->setIcon(QIcon());
    askButton_->setText(rt("Ask"));
  }
}

void VeskHelpPage::ask() {
  // The text is trimmed before the empty check, so spaces alone ask nothing.
  const QString text = question_->text().trimmed();
  if (text.isEmpty() || asking_) return;
  // The newest question goes first, with no answer until the reply comes back.
  chats_.insert(chats_.begin(), Chat{text, std::nullopt, {}});
  asking_ = true;
  question_->clear();
  renderAsking();
  renderChats();
  const QJsonObject body{{QStringLiteral("app"), QLatin1String(kVeskAppId)},
                         {QStringLiteral("question"), text},
                         {QStringLiteral("lang"), appLang().code()}};
  // The chat is found again by its place from the end: newer ones go in front of it.
  const std::size_t fromEnd = chats_.size() - 1;
  veskHelpPost(QStringLiteral("ask"), body, this, [this, fromEnd](std::optional<QJsonObject> answer) {
    asking_ = false;
    // fromEnd counts from the back. A question asked with two older chats gives size 3 and fromEnd
    // 2; if the list later held 4, its index would be 4 - 1 - 2 = 1.
    Chat& chat = chats_[chats_.size() - 1 - fromEnd];
    // No reply shows the offline text, and a 429 shows the rate-limit text. Otherwise the "answer"
    // text is shown with "**" markers removed, together with any object-valued sources.
    if (!answer) {
      chat.answer = rt(kNoInternet);
    } else if (answer->value(QStringLiteral("_status")).toInt() == 429) {
      chat.answer = rt(kTooMany);
    } else {
      chat.answer = withoutMarkers(veskHelpText(answer->value(QStringLiteral("answer"))));
      for (const QJsonValue& source : answer->value(QStringLiteral("sources")).toArray()) {
        if (source.isObject()) chat.sources << source.toObject();
      }
    }
    // renderAsking restores the Ask text and stops the spinner before the chats are rebuilt.
    renderAsking();
    renderChats();
  });
}

void VeskHelpPage::renderChats() {
  // Rebuilt from scratch: the old widgets are cleared and one block per chat is added, newest
  // first.
  clearLayout(chatsLayout_);
  chatsBox_->setVisible(!chats_.empty());
  for (const Chat& chat : chats_) {
    QLabel* question = wrapped(QStringLiteral("❓ ") + chat.question, chatsBox_,
                               hudFont(hud::kBodySize, hud::kWeightSemiBold));
    question->setObjectName(QStringLiteral("help.chat.question"));
    chatsLayout_->addWidget(question);
    if (chat.answer) {
      QLabel* answer = wrapped(*chat.answer, chatsBox_, hudFont(hud::kBodySize));
      answer->setObjectName(QStringLiteral("help.chat.answer"));
      // Answers are selectable, so they can be copied.
      answer->setTextInteractionFlags(Qt::TextSelectableByMouse);
      chatsLayout_->addWidget(answer);
    }
    if (!chat.sources.isEmpty()) {
      auto* chips = new QWidget(chatsBox_);
      chips->setObjectName(QStringLiteral("help.chat.sources"));
      auto* flow = new FlowLayout(chips, kChipGap);
      for (const QJsonObject& source : chat.sources) {
        auto* chip = new FilterChip(QStringLiteral("📖 ") + member(source, "title"), chips);
        chip->setObjectName(QStringLiteral("help.source"));
        chip->setCheckable(false);
        chip->setFont(hudFont(hud::kSmallSize, hud::kWeightSemiBold));
        chip->setAccessibleName(member(source, "title"));
        flow->addWidget(chip);
        // The source is captured by value, so a chip still works after chats_ changes.
        connect(chip, &QAbstractButton::clicked, this, [this, source] { openSource(source); });
      }
      chatsLayout_->addWidget(chips);
    }
  }
  // The new widgets need their tab order set again.
  fixTabOrder();
}

void VeskHelpPage::openSource(const QJsonObject& source) {
  // openId_ stays set, so later renders keep this topic at the front of the list.
  openId_ = member(source, "id");
  // Forget how the newly opened topic's card was left, so it opens.
  expanded_.remove({*openId_, true});
  if (!search_->text().isEmpty()) search_->clear();  // redraws through textChanged
  else renderTopics();
}

void VeskHelpPage::renderTopics() {
  clearLayout(topicsLayout_);
  const HelpTopics shown = veskHelpShown(topics_, query_, openId_);
  for (const QJsonObject& topic : shown) {
    const QString id = member(topic, "id");
    const bool opened = openId_ && id == *openId_;
    const QPair<QString, bool> key{id, opened};
    // Expansion is remembered per (id, opened) pair and defaults to opened. The opened topic
    // starts expanded and the rest collapsed, and a topic keeps separate states for when it is the
    // opened one and when it is not.
    const bool expanded = expanded_.value(key, opened);
    auto* card = new HelpTopicCard(topic, expanded, topicsBox_);
    // The card reports each toggle back, so the state survives the next rebuild.
    connect(card, &HelpTopicCard::expandedChanged, this, [this, key](bool on) { expanded_[key] = on; });
    topicsLayout_->addWidget(card);
  }
  fixTabOrder();
}

void VeskHelpPage::fixTabOrder() {
  // Tab order: question, Ask, source chips, search, topic cards, then the two buttons at the
  // bottom.
  QList<QWidget*> chain{question_, askButton_};
  for (QAbstractButton* chip : chatsBox_->findChildren<QAbstractButton*>()) chain << chip;
  chain << search_;
  for (int i = 0; i < topicsLayout_->count(); ++i) {
    if (QWidget* w = topicsLayout_->itemAt(i)->widget()) chain << w;
  }
  chain << contact_ << center_;
  // Each neighbouring pair is chained in turn, so focus moves through the list in this order.
  for (int i = 0; i + 1 < chain.size(); ++i) setTabOrder(chain[i], chain[i + 1]);
}

void VeskHelpPage::fitButtons() {
  if (!buttonsRow_) return;
  // The needed width is both buttons side by side plus the gap and the page margins; for example,
  // 150 + 200 + 8 + 24 = 382, so a 360 px page stacks them. A width of 0, before the first layout,
  // keeps them in a row.
  const int needed = contact_->sizeHint().width() + center_->sizeHint().width() + kRowGap + 2 * kPageMargin;
  buttonsRow_->setDirection(width() > 0 && width() < needed ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
}

void VeskHelpPage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  fitButtons();
}

void VeskHelpPage::contactSupport() {
  // The dialog is parented to the window, deleted when closed, and shown with open(), which
  // returns at once and makes it window-modal.
  auto* dialog = new QDialog(window());
  dialog->setObjectName(QStringLiteral("help.contactDialog"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowTitle(rt("Contact support"));
  dialog->setAccessibleName(rt("Contact support"));
  dialog->setMinimumWidth(kDialogMinWidth);
  auto* column = new QVBoxLayout(dialog);
  column->setContentsMargins(hud::kPanelPadding, hud::kPanelPadding, hud::kPanelPadding, hud::kPanelPadding);
  column->setSpacing(hud::kSheetFieldGap);
  QLabel* title = new QLabel(rt("Contact support"), dialog);
  applyTextRole(title, TextRole::TitleLarge);
  column->addWidget(title);
  QLineEdit* name = formLineEdit(QStringLiteral("help.contact.name"), rt("Your name"));
  column->addWidget(new FieldBox(rt("Your name"), name, dialog));
  QLineEdit* contact = formLineEdit(QStringLiteral("help.contact.contact"), rt("Phone or email"));
  column->addWidget(new FieldBox(rt("Phone or email"), contact, dialog));
  auto* message = new QPlainTextEdit;
  message->setObjectName(QStringLiteral("help.contact.message"));
  message->setAccessibleName(rt("Your message"));
  // Tab moves to the next field instead of inserting a tab character.
  message->setTabChangesFocus(true);
  const int line = message->fontMetrics().lineSpacing();
  // The frame allows the field padding plus 2 px on each side. With, for example, 17 px lines and
  // 8 px padding, the box is 71 to 122 px tall, three to six lines.
  const int frame = 2 * (hud::kFieldPadding + 2);
  message->setMinimumHeight(kMessageMinLines * line + frame);
  message->setMaximumHeight(kMessageMaxLines * line + frame);
  column->addWidget(new FieldBox(rt("Your message"), message, dialog));
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  auto* cancel = new QPushButton(rt("Cancel"), dialog);
  cancel->setObjectName(QStringLiteral("help.contact.cancel"));
  cancel->setProperty("hudVariant", QStringLiteral("text"));
  // Cancel is not auto-default, so Enter sends.
  cancel->setAutoDefault(false);
  auto* send = new QPushButton(rt("Send"), dialog);
  send->setObjectName(QStringLiteral("help.contact.send"));
  send->setDefault(true);
  buttons->addWidget(cancel);
  buttons->addWidget(send);
  column->addLayout(buttons);
  connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  connect(send, &QPushButton::clicked, dialog, &QDialog::accept);
  // The page is held through a QPointer and checked before use, since the handler runs only after
  // the dialog is accepted.
  QPointer<VeskHelpPage> page(this);
  connect(dialog, &QDialog::accepted, this, [page, name, contact, message] {
    if (!page) return;
    const QString who = name->text().trimmed();
    const QString reach = contact->text().trimmed();
    const QString text = message->toPlainText().trimmed();
    // The name may be left blank; without a contact or a message, the user is told so and nothing
    // is sent.
    if (reach.isEmpty() || text.isEmpty()) {
      showMessage(page, rt("Please write your message and a phone number or email."));
      return;
    }
    page->sendTicket(who, reach, text);
  });
  name->setFocus();
  dialog->open();
}

void VeskHelpPage::sendTicket(const QString& name, const QString& contact, const QString& message) {
  const QJsonObject body{{QStringLiteral("app"), QLatin1String(kVeskAppId)},
                         {QStringLiteral("name"), name},
                         {QStringLiteral("contact"), contact},
                         {QStringLiteral("message"), message}};
  veskHelpPost(QStringLiteral("ticket"), body, this, [this](std::optional<QJsonObject> answer) {
    QString text;
    // Success needs "ok" to be exactly JSON true. The ticket id goes through veskHelpText, so a
    // numeric id prints as a whole number.
    if (answer && answer->value(QStringLiteral("ok")) == QJsonValue(true)) {
      text = rt("Thank you — we will reply on your phone or email. Ticket no.") + QLatin1Char(' ') +
             veskHelpText(answer->value(QStringLiteral("ticket_id")));
    } else if (answer && answer->value(QStringLiteral("_status")).toInt() == 429) {
      text = rt(kTooMany);
    } else {
      // Any other outcome, a missing reply included, shows the could-not-send text.
      text = rt(kCouldNotSend);
    }
    showMessage(this, text);
  });
}

}  // namespace motors
