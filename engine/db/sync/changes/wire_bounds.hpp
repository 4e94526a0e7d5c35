// The bounds a value keeps on the wire, shared by what this device sends and
// what it reads from the others, so both sides refuse alike.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tavoro::db {

inline constexpr std::int64_t kSyncMaxSafeInteger = 9'007'199'254'740'991;
inline constexpr std::size_t kSyncMaxTextBytes = 1'048'576;
// The most one change's columns may take as stored text, and so the most any
// one value of an incoming change can be read as.
inline constexpr std::size_t kSyncMaxColsTextBytes = 33'554'368;

}  // namespace tavoro::db
