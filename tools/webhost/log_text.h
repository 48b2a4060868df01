#pragma once
// Values written to the host's log: whatever a client sent can neither start a line of its own
// nor put terminal controls or NUL bytes on the operator's screen.

#include <string>
#include <string_view>

namespace webhost {

// Control characters (C0, DEL and the C1 range in UTF-8) and the backslash as \xNN escapes.
std::string logSafe(std::string_view text);

}  // namespace webhost
