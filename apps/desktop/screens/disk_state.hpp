// The bundle store's standing, as kept in "state.json": the confirmed bundle, the
// one waiting to be tried, the one on trial and the versions that failed. Read
// leniently (an unreadable file is the empty state), written compactly in a fixed
// member order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavoro::desktop::screens {

inline constexpr std::size_t kMaxBadVersions = 20;

struct Trial {
  std::string version{};
  std::uint8_t launches = 0;  // times put into service, at a start or by an apply

  bool operator==(const Trial&) const = default;
};

struct Disk {
  std::optional<std::string> current{};  // the last bundle the interface confirmed
  std::optional<std::string> pending{};  // stored completely, not tried yet
  std::optional<Trial> trial{};
  std::vector<std::string> bad{};  // oldest first, never downloaded again

  bool operator==(const Disk&) const = default;
};

// Members other than the four are ignored; a missing `current`, `pending` or
// `trial` is null; a missing `bad`, a wrong type anywhere or text that is not
// JSON gives the empty state.
Disk read_disk(std::string_view json_text);

// {"current":…,"pending":…,"trial":…,"bad":[…]} without spaces or line breaks.
std::string write_disk(const Disk& disk);

// Appends `version` unless it is already there, then forgets the oldest entries
// beyond the last 20.
void mark_bad(Disk& disk, std::string_view version);

bool is_bad(const Disk& disk, std::string_view version);

}  // namespace tavoro::desktop::screens
