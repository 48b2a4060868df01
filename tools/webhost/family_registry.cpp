#include "family.h"

// Filled in by the piece that serves it.
namespace webhost {

std::string installFamilyRegistry(httplib::Server&, const FamilyConfig&, const HostConfig&) { return {}; }

}  // namespace webhost
