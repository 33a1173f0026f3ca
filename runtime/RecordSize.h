#pragma once

#include <cstddef>

namespace tavrel {

// A segment file is a sequence of records of this size: one HRPT minor frame each.
inline constexpr std::size_t RecordBytes = 13864;

} // namespace tavrel
