// Time zones in the browser: the WebAssembly module has no tz database, so it asks
// the host page, which answers through Intl. Two functions are imported from the
// module "tavoro_host" (pointers are wasm32 addresses into this module's memory):
//
//   tz_known(name_ptr: i32, name_len: i32) -> i32
//     1 when the UTF-8 name is a zone of the host's database spelled exactly (Intl
//     accepts any letter case, so the host compares the spelling itself; link
//     names such as "Africa/Asmera" count), else 0.
//   tz_offset(name_ptr: i32, name_len: i32, unix_seconds: i64, offset_out_ptr: i32) -> i32
//     writes the zone's UTC offset in seconds at the instant (an i32) to
//     offset_out_ptr and returns 1; returns 0, writing nothing, for an unknown zone.
#include <cstddef>
#include <cstdint>

#include "core/time_zone.hpp"

extern "C" {
__attribute__((import_module("tavoro_host"), import_name("tz_known"))) std::int32_t
tavoro_host_tz_known(const char* name, std::size_t name_length);

__attribute__((import_module("tavoro_host"), import_name("tz_offset"))) std::int32_t
tavoro_host_tz_offset(const char* name, std::size_t name_length, std::int64_t unix_seconds,
                      std::int32_t* offset_out);
}

namespace tavoro::core {

bool is_known_time_zone(std::string_view name) {
  return tavoro_host_tz_known(name.data(), name.size()) == 1;
}

std::optional<std::int64_t> utc_offset_seconds(std::string_view zone, std::int64_t unix_seconds) {
  std::int32_t offset = 0;
  if (tavoro_host_tz_offset(zone.data(), zone.size(), unix_seconds, &offset) != 1) {
    return std::nullopt;
  }
  return offset;
}

}  // namespace tavoro::core
