#pragma once
// The family's own catalogue: English text → its translations in the twelve
// languages the family apps share, in this order:
// hi mr bn te ta gu kn ml pa or as ne.

#include <array>
#include <span>

#include "app/app_export.h"

namespace motors {

inline constexpr std::array<const char*, 12> kFamilyLanguages = {"hi", "mr", "bn", "te", "ta", "gu",
                                                                  "kn", "ml", "pa", "or", "as", "ne"};

struct FamilyEntry {
  const char* english;
  std::array<const char*, 12> translations;
};

// Every entry, in no particular order; each English text once.
APP_EXPORT std::span<const FamilyEntry> familyCatalogue();

}  // namespace motors
