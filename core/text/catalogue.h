#pragma once

namespace motors {

// Marks a literal English text kept in a table for the catalogue without
// translating it: the catalogue check finds it, the app translates it when shown.
constexpr const char* tr_noop(const char* english) { return english; }

}  // namespace motors
