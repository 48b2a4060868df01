#pragma once

#include <filesystem>
#include <string>
#include <system_error>

#include "core/platform/files.h"
#include "core/platform/system.h"

namespace motors {

// A fresh folder of this user under the system's temporary folder, removed
// with everything in it afterwards.
class TempFolder {
 public:
  explicit TempFolder(const std::string& prefix = "motors-test-") : path_(platform::makeTempFolder(prefix)) {}
  ~TempFolder() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(platform::toPath(path_), ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace motors
