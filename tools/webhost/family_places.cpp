#include "family.h"

#include "json_input.h"

#include <fstream>
#include <memory>
#include <sstream>

// Placements: notices per app and language, from a JSON file read at start:
//   {"motors": {"en": [item, ...], "hi": [...], "*": [...]}, "other-app": {...}}
// A language without a list of its own gets the "*" list; an unknown app, or no
// file at all, gets none.
namespace webhost {

namespace {

constexpr const char* kAnyLanguage = "*";

void sendJson(httplib::Response& res, int status, const Json& body) {
  res.status = status;
  res.set_header("Cache-Control", "no-store");
  res.set_content(dumpJson(body), "application/json; charset=utf-8");
}

// Why the document cannot serve, or "".
std::string checkShape(const Json& doc) {
  if (!doc.is_object()) return "must be a JSON object of apps";
  for (const auto& [app, languages] : doc.items()) {
    if (!languages.is_object()) return "\"" + app + "\" must be an object of languages";
    for (const auto& [lang, items] : languages.items())
      if (!items.is_array()) return "\"" + app + "\" / \"" + lang + "\" must be a list of items";
  }
  return {};
}

}  // namespace

std::string installFamilyPlacements(httplib::Server& server, const FamilyConfig& family) {
  auto doc = std::make_shared<Json>(Json::object());
  if (!family.placementsFile.empty()) {
    std::ifstream in(family.placementsFile, std::ios::binary);
    if (!in) return "cannot read " + family.placementsFile;
    std::stringstream text;
    text << in.rdbuf();
    std::string error;
    std::optional<Json> parsed = parseJsonBody(text.str(), &error);
    if (!parsed) return family.placementsFile + ": " + error;
    if (std::string problem = checkShape(*parsed); !problem.empty()) return family.placementsFile + ": " + problem;
    *doc = std::move(*parsed);
  }

  server.Get("/api/v1/apps/placements", [doc](const httplib::Request& req, httplib::Response& res) {
    const std::string app = req.get_param_value("app");
    const std::string lang = req.get_param_value("lang");
    if (app.empty()) {
      sendJson(res, 400, Json{{"ok", false}, {"error", "The app is missing."}});
      return;
    }
    Json items = Json::array();
    auto languages = doc->find(app);
    if (languages != doc->end()) {
      auto list = languages->find(lang);
      if (lang.empty() || list == languages->end()) list = languages->find(kAnyLanguage);
      if (list != languages->end()) items = *list;
    }
    sendJson(res, 200, Json{{"ok", true}, {"items", items}});
  });
  return {};
}

}  // namespace webhost
