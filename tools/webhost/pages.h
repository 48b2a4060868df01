#pragma once
// The small public pages: a listed vehicle, a job card's status, the showroom and its booking page.

#include "host_store.h"

#include <string>
#include <string_view>

namespace webhost {

std::string htmlEscape(std::string_view text);
// Whole rupees with Indian digit grouping: 1234567.5 → "₹12,34,568".
std::string rupees(double amount);

std::string vehiclePage(const PublicItem& vehicle);
std::string jobPage(const PublicItem& job);
std::string showroomPage(const Json& showroom);
std::string bookPage(const Json& showroom);
std::string notFoundPage();

}  // namespace webhost
