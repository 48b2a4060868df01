#include "family.h"
#include "host_crypto.h"
#include "update_signing.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>

// The app registry at /static/vesk-apps.json and the update packages it names under
// /static/updates/. Packages found in the updates folder get their size, SHA-256 and signature
// filled in when the registry is served, so the apps can check what they download.
namespace webhost {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;
using httplib::Request;
using httplib::Response;

constexpr const char* kUpdatesPath = "/static/updates/";

// A small family: this shop's app and a few others. Builds of "motors" are announced for the
// package the updates folder may hold.
const char* kSampleRegistry = R"({
  "apps": [
    {"id": "motors", "name": "Motors", "emoji": "🚗", "web": "motors", "section": "business",
     "about": "Used vehicle sales, service jobs and parts for a small dealership.",
     "windows": {"build": 491800, "zip": "/static/updates/motors-491800.zip"},
     "linux": {"build": 491800, "zip": "/static/updates/motors-491800.zip"}},
    {"id": "notes", "name": "Daily Notes", "emoji": "📝", "section": "general",
     "about": "Notes, lists and reminders that stay on your device."},
    {"id": "calc", "name": "Smart Calculator", "emoji": "🧮", "section": "general",
     "about": "Calculator with GST, EMI and percentage tools."},
    {"id": "khata", "name": "Credit Book", "emoji": "📒", "section": "business",
     "about": "Customer credit and payments for a shop."}
  ]
})";

bool plainName(const std::string& name) {
  if (name.empty() || name == "." || name == ".." || name.size() > 200) return false;
  for (unsigned char c : name)
    if (!std::isalnum(c) && c != '.' && c != '-' && c != '_') return false;
  return true;
}

// The package file a name stands for, when it is a regular file right inside the folder.
std::optional<fs::path> packageFile(const fs::path& dir, const std::string& name) {
  if (dir.empty() || !plainName(name)) return std::nullopt;
  std::error_code ec;
  const fs::path path = dir / name;
  if (fs::is_symlink(path, ec) || !fs::is_regular_file(path, ec)) return std::nullopt;
  return path;
}

class Packages {
 public:
  Packages(fs::path dir, std::unique_ptr<UpdateKey> key) : dir_(std::move(dir)), key_(std::move(key)) {}

  const fs::path& dir() const { return dir_; }

  // Size, digest and (with a key) signature of a package; signed again only when it changed.
  std::optional<PackageSeal> seal(const std::string& name) {
    auto file = packageFile(dir_, name);
    if (!file) return std::nullopt;
    std::error_code ec;
    const auto size = fs::file_size(*file, ec);
    const auto time = fs::last_write_time(*file, ec);
    if (ec) return std::nullopt;
    std::lock_guard lock(mu_);
    auto it = seals_.find(name);
    if (it != seals_.end() && it->second.size == size && it->second.time == time) return it->second.seal;
    std::ifstream in(*file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    const std::string data = bytes.str();
    PackageSeal s{data.size(), sha256Hex(data), {}};
    if (key_) s.sig = base64Encode(key_->sign(data));
    seals_[name] = Entry{size, time, s};
    return s;
  }

 private:
  struct Entry {
    std::uintmax_t size;
    fs::file_time_type time;
    PackageSeal seal;
  };
  fs::path dir_;
  std::unique_ptr<UpdateKey> key_;
  std::mutex mu_;
  std::map<std::string, Entry> seals_;
};

// The package name a block's "zip" names on this host, or "".
std::string nameOnHost(const std::string& zip, const std::string& base) {
  std::string path = zip;
  if (!base.empty() && path.rfind(base, 0) == 0) path = path.substr(base.size());
  if (path.rfind(kUpdatesPath, 0) != 0) return {};
  return path.substr(std::string(kUpdatesPath).size());
}

// Fills one build block: an absolute package address, and what the apps check the package
// against. Values the registry file gives itself are kept.
void fillBlock(Json& block, Packages& packages, const std::string& base) {
  if (!block.is_object() || !block.contains("zip") || !block["zip"].is_string()) return;
  const std::string zip = block["zip"].get<std::string>();
  const std::string name = nameOnHost(zip, base);
  if (!zip.empty() && zip[0] == '/') block["zip"] = base + zip;
  if (name.empty()) return;
  auto seal = packages.seal(name);
  if (!seal) return;
  if (!block.contains("size")) block["size"] = seal->size;
  if (!block.contains("sha256")) block["sha256"] = seal->sha256;
  if (!block.contains("sig") && !seal->sig.empty()) block["sig"] = seal->sig;
}

}  // namespace

std::string installFamilyRegistry(httplib::Server& server, const FamilyConfig& family, const HostConfig& host) {
  std::string text = kSampleRegistry;
  if (!family.registryFile.empty()) {
    std::ifstream in(family.registryFile, std::ios::binary);
    if (!in) return "cannot read " + family.registryFile;
    std::stringstream bytes;
    bytes << in.rdbuf();
    text = bytes.str();
  }
  Json registry = Json::parse(text, nullptr, false);
  if (registry.is_discarded() || !registry.is_object() || !registry.contains("apps") || !registry["apps"].is_array())
    return (family.registryFile.empty() ? std::string("the sample registry") : family.registryFile) +
           ": not a registry (an object with an \"apps\" list)";

  std::error_code ec;
  fs::path updates;
  if (!family.updatesDir.empty()) {
    if (!fs::is_directory(family.updatesDir, ec)) return "no such folder: " + family.updatesDir;
    updates = fs::canonical(family.updatesDir, ec);
  }
  std::unique_ptr<UpdateKey> key;
  if (!family.updateKeyFile.empty()) {
    std::string error;
    key = UpdateKey::load(family.updateKeyFile, &error);
    if (!key) return error;
  }
  auto packages = std::make_shared<Packages>(updates, std::move(key));

  // The host's public address is known only once the port is bound: read it per request.
  const HostConfig* config = &host;
  server.Get("/static/vesk-apps.json", [registry, packages, config](const Request&, Response& res) {
    Json doc = registry;
    for (Json& app : doc["apps"]) {
      if (!app.is_object()) continue;
      for (const char* platform : {"windows", "linux"})
        if (app.contains(platform)) fillBlock(app[platform], *packages, config->publicBase);
    }
    res.set_header("Cache-Control", "no-store");
    res.set_content(doc.dump(), "application/json");
  });

  server.Get(R"(/static/updates/([^/]+))", [packages](const Request& req, Response& res) {
    auto file = packageFile(packages->dir(), req.matches[1]);
    if (!file) {
      res.status = 404;
      return;
    }
    std::ifstream in(*file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    res.set_content(bytes.str(), "application/zip");
  });
  return {};
}

}  // namespace webhost
