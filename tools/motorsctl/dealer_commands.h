#pragma once

#include <string>
#include <vector>

#include "tools/motorsctl/cli.h"

namespace motors::cli {

// The dealer's flags of `shop`: --upi ID, --auth-cert NO, --auth-valid-till
// DATE (YYYY-MM-DD, or "" to clear). Takes them out of args, leaving the rest
// for the other shop flags; saves when any was given. 0 when done (or none
// given), otherwise the failure's exit code with nothing changed.
int applyDealerShopFlags(Context& c, std::vector<std::string>& args, bool* given = nullptr);

}  // namespace motors::cli
