#include "app/family/family_catalogue.h"

namespace motors {

namespace {

// hi mr bn te ta gu kn ml pa or as ne
constexpr FamilyEntry kEntries[] = {
    {"TOLVEN apps",
     {"TOLVEN ऐप्स", "TOLVEN ॲप्स", "TOLVEN অ্যাপ", "TOLVEN యాప్‌లు", "TOLVEN செயலிகள்", "TOLVEN ઍપ્સ",
      "TOLVEN ಆ್ಯಪ್‌ಗಳು", "TOLVEN ആപ്പുകൾ", "TOLVEN ਐਪਸ", "TOLVEN ଆପ୍‌ସ", "TOLVEN এপ্‌সমূহ", "TOLVEN एपहरू"}},
};

}  // namespace

std::span<const FamilyEntry> familyCatalogue() { return kEntries; }

}  // namespace motors
