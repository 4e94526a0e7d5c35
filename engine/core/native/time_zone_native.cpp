// Time zones from the system's tz database through date/tz. The library throws
// (unknown name, unreadable database); this file alone is built with exceptions,
// finds zones by an exact search instead of locate_zone, and turns anything the
// library raises into "unknown", so no exception leaves it.
#include <date/tz.h>

#include <algorithm>
#include <chrono>

#include "core/time_zone.hpp"

namespace tavoro::core {
namespace {

// The system's zoneinfo folder also holds "localtime", a link to the machine's
// own zone: a book's day must never depend on the machine it is opened on.
constexpr std::string_view kMachineZone = "localtime";

const date::time_zone* find_zone(std::string_view name) noexcept {
  if (name == kMachineZone) return nullptr;
  try {
    // The library keeps zones sorted by name; links are loaded as zones of their own.
    const auto& zones = date::get_tzdb().zones;
    const auto it = std::lower_bound(
        zones.begin(), zones.end(), name,
        [](const date::time_zone& zone, std::string_view key) { return zone.name() < key; });
    return it != zones.end() && it->name() == name ? &*it : nullptr;
  } catch (...) {
    return nullptr;
  }
}

}  // namespace

bool is_known_time_zone(std::string_view name) {
  return find_zone(name) != nullptr;
}

std::optional<std::int64_t> utc_offset_seconds(std::string_view zone, std::int64_t unix_seconds) {
  const date::time_zone* found = find_zone(zone);
  if (found == nullptr) return std::nullopt;
  try {
    // A zone's file is read on first use, which can fail.
    const date::sys_seconds instant{std::chrono::seconds{unix_seconds}};
    return found->get_info(instant).offset.count();
  } catch (...) {
    return std::nullopt;
  }
}

}  // namespace tavoro::core
