#pragma once
// Registration numbers and the owner-shared service histories the host answers for.

#include "json_input.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace webhost {

// Upper case with every white-space character removed: "hr26 jk 7788" and "HR26JK7788" match.
std::string normReg(std::string_view reg);

// Histories by registration. Each entry: {"shared": bool, "timeline": [{"kind", "date",
// "provider_name", "km", "work"}], "papers": {"insurance_till": date, ...}}.
class HistoryBook {
 public:
  // A small built-in sample that matches the demo shop's customer vehicles.
  static HistoryBook sample();
  // Reads a JSON object keyed by registration; "" on success, else the reason.
  std::string load(const std::string& text);

  const Json* find(std::string_view reg) const;

 private:
  std::string add(const std::string& reg, const Json& entry);
  std::map<std::string, Json> byReg_;
};

}  // namespace webhost
