#pragma once

// All record kinds of the shop's books.
#include "core/records/care.h"
#include "core/records/front_desk.h"
#include "core/records/trip.h"
#include "core/records/vehicle.h"
#include "core/records/workshop_records.h"
