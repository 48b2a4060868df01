/*
 * Installs the registry, content, help and placements services and returns the first problem text,
 * or empty. All four install calls run before any result is checked.
 */
#include "family.h"

namespace webhost {

std::string installFamily(httplib::Server& server, const FamilyConfig& family, const HostConfig& host,
                          Clock clock) {
  for (std::string problem : {installFamilyRegistry(server, family, host), installFamilyContent(server, family),
                              installFamilyHelp(server, family, std::move(clock)),
                              installFamilyPlacements(server, family)}) {
    if (!problem.empty()) return problem;
  }
  return {};
}

}  // namespace webhost
