#pragma once

#include <cstdint>

#include "core/store/record_list.h"

namespace motors {

// The record as stored after a commit, which gave it its uid; the fallback
// when the record is gone by then.
template <class T>
T storedCopy(const RecordList<T>& list, int64_t id, T fallback) {
  const T* r = list.byId(id);
  return r ? *r : fallback;
}

}  // namespace motors
