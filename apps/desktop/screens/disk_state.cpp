// Reading and writing "state.json".
#include "desktop/screens/disk_state.hpp"

#include <algorithm>
#include <limits>
#include <nlohmann/json.hpp>

#include "core/json.hpp"

namespace tavoro::desktop::screens {
namespace {

using Json = nlohmann::ordered_json;

// A member that is absent or null reads as nothing; `ok` turns false when it is
// there with another type than text.
std::optional<std::string> optional_text(const Json& object, const char* name, bool& ok) {
  // Absence and null leave `ok` alone, so the caller can tell a missing value from a wrong one
  // although both return nothing.
  const auto found = object.find(name);
  if (found == object.end() || found->is_null()) return std::nullopt;
  if (!found->is_string()) {
    ok = false;
    return std::nullopt;
  }
  return found->get_ref<const std::string&>();
}

// Follows the same `ok` convention as `optional_text`: no trial is fine, but a malformed one
// spoils the whole state. Extra members are ignored.
std::optional<Trial> read_trial(const Json& object, bool& ok) {
  const auto found = object.find("trial");
  if (found == object.end() || found->is_null()) return std::nullopt;
  const Json& trial = *found;
  if (!trial.is_object()) {
    ok = false;
    return std::nullopt;
  }
  const auto version = trial.find("version");
  const auto launches = trial.find("launches");
  // The unsigned test rejects -1 and 1.5. The range test has to come before the cast below, which
  // would turn 256 into 0 launches.
  if (version == trial.end() || !version->is_string() || launches == trial.end() ||
      !launches->is_number_unsigned() ||
      launches->get<std::uint64_t>() > std::numeric_limits<std::uint8_t>::max()) {
    ok = false;
    return std::nullopt;
  }
  return Trial{version->get_ref<const std::string&>(),
               static_cast<std::uint8_t>(launches->get<std::uint64_t>())};
}

// Nothing means unusable here, also for an absent or null `bad`; one item that is not text rejects
// the whole list.
std::optional<std::vector<std::string>> read_bad(const Json& object) {
  const auto found = object.find("bad");
  if (found == object.end() || !found->is_array()) return std::nullopt;
  std::vector<std::string> bad;
  for (const Json& item : *found) {
    if (!item.is_string()) return std::nullopt;
    bad.push_back(item.get_ref<const std::string&>());
  }
  return bad;
}

Json text_or_null(const std::optional<std::string>& text) {
  return text ? Json(*text) : Json(nullptr);
}

}  // namespace

Disk read_disk(std::string_view json_text) {
  const Json value = core::parse_json(json_text);
  if (value.is_discarded() || !value.is_object()) return {};
  // The readers only ever turn `ok` false, so one test after all of them is enough.
  bool ok = true;
  Disk disk;
  disk.current = optional_text(value, "current", ok);
  disk.pending = optional_text(value, "pending", ok);
  disk.trial = read_trial(value, ok);
  auto bad = read_bad(value);
  // Returns a new `Disk` rather than the partly filled one, so the caller gets either the full
  // state or the empty one.
  if (!ok || !bad) return {};
  disk.bad = std::move(*bad);
  return disk;
}

std::string write_disk(const Disk& disk) {
  // `ordered_json` keeps insertion order, so the order of these assignments is the member order in
  // the file.
  Json out = Json::object();
  out["current"] = text_or_null(disk.current);
  out["pending"] = text_or_null(disk.pending);
  if (disk.trial) {
    Json trial = Json::object();
    trial["version"] = disk.trial->version;
    trial["launches"] = disk.trial->launches;
    out["trial"] = std::move(trial);
  } else {
    out["trial"] = nullptr;
  }
  out["bad"] = disk.bad;
  // Every text came from parsed JSON or a version, so replacing is never needed;
  // it only keeps a dump from ever failing.
  return out.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// A version already listed keeps its place and is not moved to the end.
void mark_bad(Disk& disk, std::string_view version) {
  if (!is_bad(disk, version)) disk.bad.emplace_back(version);
  if (disk.bad.size() > kMaxBadVersions) {
    // With 21 entries, `end() - 20` is `begin() + 1`, so only the oldest goes. The size test above
    // is needed because with fewer than 20 entries that iterator would lie before the beginning.
    disk.bad.erase(disk.bad.begin(), disk.bad.end() - static_cast<std::ptrdiff_t>(kMaxBadVersions));
  }
}

bool is_bad(const Disk& disk, std::string_view version) {
  return std::find(disk.bad.begin(), disk.bad.end(), version) != disk.bad.end();
}

}  // namespace tavoro::desktop::screens
