#pragma once
// The family services of the host: the app registry and update packages, content packs, help and
// placements. Each piece reads what it serves from the files and folders named on the command line.

#include "host_store.h"
#include "throttle.h"

#include <httplib.h>

#include <string>

namespace webhost {

struct FamilyConfig {
  std::string registryFile;    // the registry document; empty: a built-in sample
  std::string updatesDir;      // update packages, served under /static/updates/
  std::string updateKeyFile;   // Ed25519 private key (PEM) that signs the packages the registry names
  std::string contentDir;      // content packs: manifest.json and the files it names
  std::string helpTopicsFile;  // help document; empty: a built-in sample
  std::string placementsFile;  // placements by app and language; empty: none
  int helpRequestsPerMinute = 10;  // per client, ask and ticket together
  bool trustProxy = false;         // X-Forwarded-For names the client (a front of our own)
};

// Each returns "" when installed, or why the files given could not be used.
std::string installFamilyRegistry(httplib::Server& server, const FamilyConfig& family, const HostConfig& host);
std::string installFamilyContent(httplib::Server& server, const FamilyConfig& family);
std::string installFamilyHelp(httplib::Server& server, const FamilyConfig& family, Clock clock);
std::string installFamilyPlacements(httplib::Server& server, const FamilyConfig& family);

// All of the above; the first problem found, or "".
std::string installFamily(httplib::Server& server, const FamilyConfig& family, const HostConfig& host,
                          Clock clock);

}  // namespace webhost
