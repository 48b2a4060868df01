#include "family.h"

// Filled in by the piece that serves it.
namespace webhost {

std::string installFamilyContent(httplib::Server&, const FamilyConfig&) { return {}; }

}  // namespace webhost
