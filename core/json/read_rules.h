#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/json/json_value.h"
#include "core/time/local_date_time.h"

namespace motors {

// The rules by which every record reads its fields. A null pointer stands
// for a missing key; JSON null counts as absent too. None of them fails.

// The text form of a value as the stored documents expect it: numbers as the
// writer writes them (5, 5.0), true/false, lists and maps in brackets.
std::string textForm(const JsonValue& v);

std::string asS(const JsonValue* v, const std::string& def = std::string());
std::optional<std::string> asOptS(const JsonValue* v);
int64_t asInt(const JsonValue* v, int64_t def = 0);
std::optional<int64_t> asIntN(const JsonValue* v);
double asD(const JsonValue* v, double def = 0);
bool asB(const JsonValue* v);
std::optional<LocalDateTime> asDate(const JsonValue* v);
// A list of texts; false when the value is present but not an array.
bool asTextList(const JsonValue* v, std::vector<std::string>& out);

// The date part of a date, "2024-03-05"; absent stays absent.
std::optional<std::string> dateStr(const std::optional<LocalDateTime>& d);

// Whole decimal integer with optional sign and surrounding blanks.
std::optional<int64_t> parseIntText(std::string_view s);
// Finite decimal floating-point number with optional sign and surrounding blanks.
std::optional<double> parseDoubleText(std::string_view s);

}  // namespace motors
