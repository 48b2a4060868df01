#pragma once

// Shared pieces of the record readers and writers.
#include <string>

#include "core/json/json_writer.h"
#include "core/json/read_rules.h"

namespace motors {

template <class T>
std::string recordText(const T& r) {
  std::string out;
  JsonWriter w(out);
  r.writeJson(w);
  return out;
}

}  // namespace motors
