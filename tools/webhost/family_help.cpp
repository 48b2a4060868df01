#include "family.h"

// Filled in by the piece that serves it.
namespace webhost {

std::string installFamilyHelp(httplib::Server&, const FamilyConfig&, Clock) { return {}; }

}  // namespace webhost
