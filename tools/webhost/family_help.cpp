/*
 * Serves an app's help document, answers free-text questions by matching their words against
 * topics, and hands out ticket numbers. installFamilyHelp loads the given document or a built-in
 * sample and takes its topics. It builds one HelpService that holds the precomputed lower-case
 * search texts, a per-client RateWindow and an atomic ticket counter, and every route shares it
 * through a shared_ptr. Each POST passes through the rate limit, then readBody's size and JSON
 * checks, then its own field checks.
 */
#include "family.h"

#include "json_input.h"
#include "web_server.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>

// The family's help service: the help document of an app, answers to questions built from the
// topics that share the question's words, and support tickets. Questions and tickets are limited
// per client.
namespace webhost {
namespace {

using httplib::Request;
using httplib::Response;

// Bodies over 16 KiB, declared or actually sent, get 413.
constexpr std::size_t kMaxHelpBody = 16 * 1024;
// An answer names at most three topics.
constexpr std::size_t kMaxSources = 3;
constexpr const char* kTooMany = "Too many requests \u2014 please try again later.";
constexpr const char* kNoTopic =
    "Sorry, no help topic matches your question yet. Try other words, or use Contact support and we "
    "will reply.";

// Shown when no document is given: a few topics of the dealership app.
constexpr const char* kSampleDocument = R"json({"topics": [
{"id": "vehicles", "icon": "🚗", "title": "Adding a vehicle to stock",
 "summary": "Every vehicle you buy or sell for an owner gets one card with its papers and prices.",
 "purpose": "The Vehicles tab is the stock book of the shop.",
 "steps": ["Open the Vehicles tab and add a vehicle.", "Fill in the registration, make, model and prices.",
           "Add photos and tick off the papers you hold."],
 "flow": ["A new vehicle is available until it is reserved or sold."],
 "tips": ["Search by registration number from the top of the list."],
 "tags": ["car", "bike", "stock", "vehicle", "photos"]},
{"id": "sales", "icon": "💰", "title": "Recording a sale and its payments",
 "summary": "A sale ties a vehicle to its buyer; payments can come in parts.",
 "purpose": "The sale shows what is still due and, for a consignment vehicle, the payout to the owner.",
 "steps": ["Open the vehicle's menu and record the sale.", "Enter the buyer, the price and the first payment.",
           "Add later payments from the Sales tab."],
 "flow": ["A sale to a named buyer starts the customer's service reminders."],
 "tips": ["Share a receipt with the buyer after every payment."],
 "tags": ["sale", "payment", "buyer", "receipt", "balance"]},
{"id": "workshop", "icon": "🔧", "title": "Job cards in the workshop",
 "summary": "Open a job card for every vehicle that comes in for service.",
 "purpose": "A job card follows the work from open to delivered, with labour, parts and payments.",
 "steps": ["Open the Service tab and start a new job card.", "Write the complaints, then add labour and parts.",
           "Deliver the vehicle and take the payment."],
 "flow": ["Parts on a job card leave the parts stock."],
 "tips": ["Call the customer before any extra work."],
 "tags": ["service", "repair", "job", "labour", "parts"]},
{"id": "backups", "icon": "🗄️", "title": "Backups of the shop's data",
 "summary": "Keep a copy of everything and bring it back on another computer.",
 "purpose": "All data lives on the computer; a backup file holds all of it.",
 "steps": ["Choose Export backup from the menu.", "Keep the file away from the shop.",
           "Choose Restore from backup to bring it back."],
 "tips": ["Take a backup at the end of every week."],
 "tags": ["backup", "restore", "data", "export"]}
]})json";

// Short words that say nothing about a topic.
const std::set<std::string>& stopWords() {
  // Only words of three or more bytes are looked up here, since wordsOf drops shorter ones first.
  static const std::set<std::string> words{"the", "and", "for", "how", "what", "who", "can", "you", "are",
                                           "with", "from", "this", "that", "does", "into", "when", "where",
                                           "why", "which", "will", "your", "our", "have", "has", "not", "but",
                                           "app", "use", "get", "its", "there", "their", "them", "about"};
  return words;
}

// Lower-case words of a text: runs of letters and digits (every byte of a multi-byte UTF-8
// character counts as a letter), without the short and the common ones.
std::vector<std::string> wordsOf(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  // A word is kept only if it has at least three bytes, is not a stop word and is not there yet.
  // So "car car photos" gives "car" and "photos", and a repeated word scores once.
  auto flush = [&] {
    if (word.size() >= 3 && !stopWords().count(word) &&
        std::find(words.begin(), words.end(), word) == words.end())
      words.push_back(word);
    word.clear();
  };
  for (unsigned char c : text) {
    // Bytes of 0x80 and above join words, so a non-ASCII word stays in one piece instead of
    // splitting at each byte.
    if (c >= 0x80 || std::isalnum(c)) word.push_back(static_cast<char>(std::tolower(c)));
    else flush();
  }
  flush();
  return words;
}

std::string textOf(const Json& topic, const char* key) {
  auto it = topic.find(key);
  // A missing or non-string field gives an empty text.
  return it != topic.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// What a question is matched against: the title, summary, purpose, tags and steps, lower case.
std::string searchText(const Json& topic) {
  // Spaces between the fields stop the end of one field and the start of the next from forming a
  // single word.
  std::string text = textOf(topic, "title") + " " + textOf(topic, "summary") + " " + textOf(topic, "purpose");
  for (const char* list : {"tags", "steps"}) {
    auto it = topic.find(list);
    if (it == topic.end() || !it->is_array()) continue;
    for (const Json& item : *it)
      if (item.is_string()) text += " " + item.get<std::string>();
  }
  // Only ASCII letters are lowered; other bytes stay as they are.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) {
    return c < 0x80 ? static_cast<char>(std::tolower(c)) : static_cast<char>(c);
  });
  return text;
}

// The topics of a help document (a list, or an object whose "topics" is one); nullopt when the
// document has neither.
std::optional<std::vector<Json>> topicsOf(const Json& document) {
  // A bare array is used as it stands; an object must carry it under "topics".
  const Json* list = &document;
  if (document.is_object()) {
    auto it = document.find("topics");
    if (it == document.end()) return std::nullopt;
    list = &*it;
  }
  if (!list->is_array()) return std::nullopt;
  std::vector<Json> topics;
  // Entries that are not objects are dropped silently; an empty list is accepted and gives no
  // topics.
  for (const Json& item : *list)
    if (item.is_object()) topics.push_back(item);
  return topics;
}

void sendJson(Response& res, int status, const Json& body) {
  res.status = status;
  res.set_header("Cache-Control", "no-store");
  res.set_content(dumpJson(body), "application/json; charset=utf-8");
}

struct HelpService {
  Json document;
  std::vector<Json> topics;
  // One entry per topic, in the same order, so index i in scoring refers to topics[i].
  std::vector<std::string> searchTexts;
  RateWindow requests;
  // Atomic because the server may run handlers on several threads; the first ticket is 1.
  std::atomic<std::int64_t> nextTicket{1};

  HelpService(Json doc, std::vector<Json> list, int perMinute, Clock clock)
      : document(std::move(doc)), topics(std::move(list)), requests(perMinute, 60, std::move(clock)) {
    for (const Json& topic : topics) searchTexts.push_back(searchText(topic));
  }

  // The answer to a question: the topics sharing the most of its words, best first.
  Json answer(const std::string& question) const {
    const std::vector<std::string> words = wordsOf(question);
    std::vector<std::pair<std::size_t, std::size_t>> scored;  // (matched words, topic index)
    for (std::size_t i = 0; i < topics.size(); ++i) {
      std::size_t matched = 0;
      for (const std::string& w : words)
        if (searchTexts[i].find(w) != std::string::npos) ++matched;
      if (matched > 0) scored.emplace_back(matched, i);
    }
    // The stable sort keeps document order among equal scores, so an earlier topic wins a tie.
    std::stable_sort(scored.begin(), scored.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    if (scored.size() > kMaxSources) scored.resize(kMaxSources);
    Json sources = Json::array();
    // No shared word gives the fixed reply with an empty sources list.
    if (scored.empty()) return Json{{"answer", kNoTopic}, {"sources", sources}};
    std::string names;
    for (std::size_t k = 0; k < scored.size(); ++k) {
      const Json& topic = topics[scored[k].second];
      sources.push_back(Json{{"id", topic.contains("id") ? topic["id"] : Json("")}, {"title", textOf(topic, "title")}});
      // Joins names as "A", "A and B" or "A, B and C": " and " goes before the last name, ", "
      // before the others.
      if (k > 0) names += k + 1 == scored.size() ? " and " : ", ";
      names += "**" + textOf(topic, "title") + "**";
    }
    std::string text = (scored.size() == 1 ? "This topic may help: " : "These topics may help: ") + names + ".";
    // Only the best topic's summary is added.
    const std::string summary = textOf(topics[scored.front().second], "summary");
    if (!summary.empty()) text += " " + summary;
    return Json{{"answer", text}, {"sources", sources}};
  }
};

// A JSON object body of at most kMaxHelpBody bytes, or nullopt after answering.
std::optional<Json> readBody(const Request& req, const httplib::ContentReader& read, Response& res) {
  std::string body;
  // A declared Content-Length over the limit fails before any byte is kept.
  bool tooLarge = req.get_header_value<std::uint64_t>("Content-Length") > kMaxHelpBody;
  read([&](const char* data, std::size_t n) {
    // The reader keeps returning true, so the rest of an oversized body is still read and
    // discarded.
    if (tooLarge) return true;
    if (body.size() + n > kMaxHelpBody) {
      tooLarge = true;
      // Frees what was gathered so far; from here the rest is only drained.
      std::string().swap(body);
    } else {
      body.append(data, n);
    }
    return true;
  });
  if (tooLarge) {
    sendJson(res, 413, failure(413, "The request is too large.").body);
    return std::nullopt;
  }
  std::string error;
  auto json = parseJsonBody(body, &error);
  if (!json || !json->is_object()) {
    // Malformed JSON reports the parser's error; valid JSON that is not an object gets the fixed
    // message.
    sendJson(res, 400, failure(400, json ? "The request must be a JSON object." : error).body);
    return std::nullopt;
  }
  return json;
}

std::string trimmed(const std::string& s) {
  const auto begin = s.find_first_not_of(" \t\r\n");
  if (begin == std::string::npos) return {};
  // A text of only whitespace becomes empty, which the handlers treat as missing.
  return s.substr(begin, s.find_last_not_of(" \t\r\n") - begin + 1);
}

}  // namespace

std::string installFamilyHelp(httplib::Server& server, const FamilyConfig& family, Clock clock) {
  Json document;
  if (family.helpTopicsFile.empty()) {
    // The built-in sample is parsed directly; only a given file goes through parseJsonBody.
    document = Json::parse(kSampleDocument);
  } else {
    std::ifstream in(family.helpTopicsFile, std::ios::binary);
    if (!in) return "cannot read " + family.helpTopicsFile;
    std::stringstream text;
    text << in.rdbuf();
    std::string error;
    auto parsed = parseJsonBody(text.str(), &error);
    if (!parsed) return family.helpTopicsFile + ": " + error;
    document = std::move(*parsed);
  }
  auto topics = topicsOf(document);
  if (!topics) return family.helpTopicsFile + ": not a help document (a list of topics, or an object with \"topics\")";
  // A rate of zero or below becomes 1 per minute.
  auto help = std::make_shared<HelpService>(std::move(document), std::move(*topics),
                                            std::max(1, family.helpRequestsPerMinute), std::move(clock));

  // Every app id that matches the pattern gets the same document.
  server.Get(R"(/api/v1/help/app/([A-Za-z0-9_-]{1,64}))",
             [help](const Request&, Response& res) { sendJson(res, 200, help->document); });

  // Both answer 429 once a client has asked too often, before its body is looked at.
  const bool trustProxy = family.trustProxy;
  auto limited = [help, trustProxy](std::function<void(const Json&, Response&)> handler) {
    return [help, handler, trustProxy](const Request& req, Response& res, const httplib::ContentReader& read) {
      // A positive result means the client is over its limit; the value becomes the Retry-After
      // header.
      if (std::int64_t wait = help->requests.take(WebHost::clientOf(req, trustProxy)); wait > 0) {
        // The body is drained without being kept before the 429 is sent.
        read([](const char*, std::size_t) { return true; });
        res.set_header("Retry-After", std::to_string(wait));
        sendJson(res, 429, failure(429, kTooMany).body);
        return;
      }
      // When readBody returns nullopt it has already sent the error, so the handler is skipped.
      if (auto body = readBody(req, read, res)) handler(*body, res);
    };
  };
  server.Post("/api/v1/help/ask", limited([help](const Json& body, Response& res) {
                auto question = stringOf(body, "question");
                if (!question || trimmed(*question).empty()) {
                  sendJson(res, 400, failure(400, "Please write a question.").body);
                  return;
                }
                sendJson(res, 200, help->answer(*question));
              }));
  server.Post("/api/v1/help/ticket", limited([help](const Json& body, Response& res) {
                auto contact = stringOf(body, "contact");
                auto message = stringOf(body, "message");
                if (!contact || trimmed(*contact).empty() || !message || trimmed(*message).empty()) {
                  sendJson(res, 400, failure(400, "Please write your message and a phone number or email.").body);
                  return;
                }
                // Post-increment gives 1, 2, 3 and so on; the count lives only in this process and
                // is not kept anywhere.
                sendJson(res, 200, Json{{"ok", true}, {"ticket_id", help->nextTicket++}});
              }));
  return {};
}

}  // namespace webhost
