#include "family.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

// Content packs: each app's manifest.json and the files it names, from the folder given, one
// sub-folder per app (<folder>/<app>/manifest.json). Nothing outside that folder is ever served.
namespace webhost {
namespace {

namespace fs = std::filesystem;
using httplib::Request;
using httplib::Response;

constexpr std::uintmax_t kMaxContentFile = 32u * 1024 * 1024;

// The file under root that a request's relative path names; nullopt for anything that is not a
// plain relative path of ordinary segments, or that leaves root once links are followed.
std::optional<fs::path> fileUnder(const fs::path& root, const std::string& relative) {
  if (relative.empty() || relative.size() > 1024) return std::nullopt;
  fs::path path = root;
  std::size_t start = 0;
  while (start <= relative.size()) {
    const std::size_t end = std::min(relative.find('/', start), relative.size());
    const std::string segment = relative.substr(start, end - start);
    if (segment.empty() || segment == "." || segment == ".." ||
        segment.find_first_of(std::string("\\:\0", 3)) != std::string::npos)
      return std::nullopt;
    path /= segment;
    start = end + 1;
  }
  std::error_code ec;
  const fs::path real = fs::canonical(path, ec);
  if (ec || !fs::is_regular_file(real, ec)) return std::nullopt;
  const fs::path base = fs::canonical(root, ec);
  if (ec) return std::nullopt;
  auto [rootEnd, _] = std::mismatch(base.begin(), base.end(), real.begin(), real.end());
  if (rootEnd != base.end()) return std::nullopt;
  return real;
}

}  // namespace

std::string installFamilyContent(httplib::Server& server, const FamilyConfig& family) {
  if (family.contentDir.empty()) return {};
  std::error_code ec;
  if (!fs::is_directory(family.contentDir, ec)) return "no such folder: " + family.contentDir;
  const fs::path root = fs::absolute(family.contentDir, ec);

  server.Get(R"(/static/app-content/([A-Za-z0-9_-]{1,64})/(.+))", [root](const Request& req, Response& res) {
    auto file = fileUnder(root / std::string(req.matches[1]), req.matches[2]);
    std::error_code error;
    if (!file || fs::file_size(*file, error) > kMaxContentFile || error) {
      res.status = 404;
      return;
    }
    std::ifstream in(*file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    if (!in && !in.eof()) {
      res.status = 404;
      return;
    }
    const bool json = file->extension() == ".json";
    res.status = 200;
    res.set_header("Cache-Control", "no-cache");
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_content(bytes.str(), json ? "application/json; charset=utf-8" : "application/octet-stream");
  });
  return {};
}

}  // namespace webhost
