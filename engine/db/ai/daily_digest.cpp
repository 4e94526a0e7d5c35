/*
 * Turns one calendar day in the book's time zone into a range of instants and reports the changes
 * the acting user had applied in it. The day comes from the argument or from the clock read in
 * that zone. Both ends come from the same midnight search, run for the day and again for the day
 * after. The query yields ids alone; each id is then loaded as an activity entry, and the counters
 * and the list are built from those entries. A step that fails ends the method with its error, so
 * no partial digest is returned.
 */
#include "db/ai/daily_digest.hpp"

#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "core/actor.hpp"
#include "core/book_today.hpp"
#include "core/command_input.hpp"
#include "core/dates.hpp"
#include "core/result.hpp"
#include "core/time_zone.hpp"
#include "db/ai/book_context.hpp"
#include "db/ai/change_activity.hpp"
#include "db/base/method_binding.hpp"
#include "db/base/store.hpp"

namespace tavoro::db {
namespace {

// Used to turn day numbers into seconds and to step the probes, not as the length of a local day,
// which differs when the clocks change.
constexpr std::int64_t kDigestSecondsPerDay = 86'400;

// The instant the day starts in the zone: the earlier of the instants whose
// local time is the day's 00:00. Offsets are taken a day either side, so a
// change of offset on the day itself is seen; none when the clocks skip
// midnight, and then `jump` is the instant they skipped it.
core::Result<std::optional<std::int64_t>> digest_local_midnight(std::string_view zone,
                                                                std::string_view date,
                                                                std::int64_t& jump) {
  const core::CalendarDay day = TAVORO_TRY(core::date_from_text(date));
  // Local 00:00 counted as if it were UTC; subtracting a zone offset gives a candidate instant.
  // For 2024-03-02 in Nairobi, three hours ahead, that is 2024-03-01T21:00Z.
  const std::int64_t wall = core::days_from_civil(day) * kDigestSecondsPerDay;
  std::optional<std::int64_t> midnight;
  bool before = true;
  // The earlier probe must come first, because `jump` is taken from the first pass, with the
  // offset in force before a change.
  for (const std::int64_t probe : {wall - kDigestSecondsPerDay, wall + kDigestSecondsPerDay}) {
    const std::optional<std::int64_t> offset = core::utc_offset_seconds(zone, probe);
    if (!offset) return std::unexpected(core::storage_error());
    const std::int64_t candidate = wall - *offset;
    if (before) jump = candidate;
    before = false;
    const std::optional<std::int64_t> there = core::utc_offset_seconds(zone, candidate);
    if (!there) return std::unexpected(core::storage_error());
    // A candidate counts only if the offset at that very instant leads back to 00:00. When clocks
    // go back over midnight both candidates pass, and the smaller keeps the repeated stretch
    // inside the day.
    if (candidate + *there == wall && (!midnight || candidate < *midnight)) midnight = candidate;
  }
  return midnight;
}

core::Result<std::optional<std::string>> digest_day_argument(const core::Json& argument) {
  TAVORO_TRY(core::check_command_input(argument));
  if (argument.is_null()) return std::nullopt;
  if (!argument.is_string()) return std::unexpected(core::fields_error());
  const std::string& text = argument.get_ref<const std::string&>();
  if (!core::parse_iso_date(text)) {
    return std::unexpected(core::invalid_input("Use a date in YYYY-MM-DD format."));
  }
  return text;
}

core::Result<std::string> digest_time_zone(BooksContext& books, const AiEngineCall& call) {
  const core::Json context = TAVORO_TRY(ai_book_context(books, call));
  const auto zone = context.find("timeZone");
  if (zone == context.end() || !zone->is_string()) {
    return std::unexpected(core::missing_value("Provide timeZone."));
  }
  const std::string& name = zone->get_ref<const std::string&>();
  // The zone name comes from the book, not from the request, so an unknown one is reported as a
  // storage error rather than invalid input.
  if (!core::is_known_time_zone(name)) return std::unexpected(core::storage_error());
  return name;
}

// Rejected changes have no receipt, so only applied ones (undone since
// included) are found.
constexpr std::string_view kDecidedOnDaySql =
    "SELECT id FROM ai_changesets WHERE user_id=? AND decided_at>=? AND decided_at<? AND "
    "receipt IS NOT NULL ORDER BY decided_at,id";

}  // namespace

core::Result<core::Json> ai_daily_digest(BooksContext& books, const AiEngineCall& call,
                                         std::span<const core::Json> args) {
  const std::optional<std::string> given = TAVORO_TRY(digest_day_argument(argument_at(args, 0)));
  const std::string zone = TAVORO_TRY(digest_time_zone(books, call));
  std::string day;
  if (given) {
    day = *given;
  } else {
    const std::string now = TAVORO_TRY(clock_now_text(books));
    day = TAVORO_TRY(core::books_today(now, zone));
  }
  const std::string next_day = TAVORO_TRY(core::add_days(day, 1));
  std::int64_t jump = 0;
  const std::optional<std::int64_t> start = TAVORO_TRY(digest_local_midnight(zone, day, jump));
  if (!start) {
    return std::unexpected(
        core::invalid_input("This day has no local midnight. Choose another date."));
  }
  // A day ends where the next begins, also when the clocks skip the next
  // midnight: the day before such a day is still a day of its own.
  const std::optional<std::int64_t> next_midnight =
      TAVORO_TRY(digest_local_midnight(zone, next_day, jump));
  const std::int64_t end = next_midnight ? *next_midnight : jump;
  const std::string user = core::ai_actor_id(books.session_actor ? &*books.session_actor : nullptr);
  // The start is included and the end is not, so a change decided exactly at midnight belongs to
  // one day.
  const std::vector<RowMap> rows = TAVORO_TRY(query_all_rows(
      books.connection, kDecidedOnDaySql,
      {user, core::format_utc_millis(*start * 1000), core::format_utc_millis(end * 1000)}));

  core::Json changes = core::Json::array();
  std::int64_t automatic = 0;
  std::int64_t undone = 0;
  std::int64_t needs_review = 0;
  for (const RowMap& row : rows) {
    const std::string_view id = TAVORO_TRY(row_str(row, "id"));
    const AiActivityEntry entry = TAVORO_TRY(ai_activity_entry(books, id, user));
    const changes::AiChangeRecord& change = entry.change;
    // The counters overlap: an automatic change undone since adds to both `automatic` and
    // `undone`, but not to `needs_review`, which wants it still applied.
    if (change.auto_applied) ++automatic;
    if (change.status == changes::ChangeStatus::Undone) ++undone;
    if (change.status == changes::ChangeStatus::Applied && change.auto_applied &&
        !change.reviewed) {
      ++needs_review;
    }
    changes.push_back(activity_entry_value(entry));
  }
  core::Json digest = core::Json::object();
  digest["date"] = day;
  digest["timeZone"] = zone;
  // Must be read before `changes` is moved into the digest below. It includes changes undone
  // since.
  digest["applied"] = changes.size();
  digest["automatic"] = automatic;
  digest["undone"] = undone;
  digest["needsReview"] = needs_review;
  digest["changes"] = std::move(changes);
  return digest;
}

}  // namespace tavoro::db
