// Capture switch and clock restore of tavoro_sync_context.
#include "db/base/sync/sync_clock.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <variant>

#include "core/result.hpp"
#include "db/base/store.hpp"
#include "db/base/sync/capture.hpp"

namespace tavoro::db {

std::string inserted_by_other_node_sql(std::string_view table, std::string_view key_sql,
                                       std::string_view node_sql) {
  return "EXISTS(SELECT 1 FROM sync_clock s WHERE s.tbl='" + std::string(table) +
         "' AND s.pk=json_array(" + std::string(key_sql) +
         ") AND s.col='*' AND substr(s.hlc,24)<>" + std::string(node_sql) + ")";
}

namespace {

// In the order the clock observes them, each the newest stamp at or below the
// horizon: a row's stamps may lie days ahead (another device's clock ran fast,
// and this device's changes of that row were stamped above them), and the
// newest stamp alone would then hide every stamp the clock may follow.
constexpr std::array<std::string_view, 2> kSyncStampQueries = {
    "SELECT MAX(hlc) FROM sync_clock WHERE hlc<=?",
    "SELECT MAX(hlc) FROM sync_outbox WHERE hlc<=?",
};

// The greatest stamp a day ahead of now_ms, the furthest the clock follows.
Result<std::string> observe_horizon(std::int64_t now_ms) {
  const std::uint64_t horizon_ms =
      std::min(static_cast<std::uint64_t>(now_ms) + core::kObserveAheadMs, kMaxHlcMs);
  return format_hlc(SyncClock{"zzzzzzzz", horizon_ms, kMaxHlcCounter});
}

// The newest stamps of the extension layer, in the order the clock observes
// them. A run's events need no query here: each is stamped above its run's
// newest (newest_stamp_of_key_sql), as the other logs' events are too.
constexpr std::array<std::string_view, 2> kExtensionStampQueries = {
    "SELECT MAX(hlc) FROM ext_install_events", "SELECT MAX(hlc) FROM xr_transitions"};

Result<std::optional<std::string>> stamp_text(Connection& connection, std::string_view query,
                                              SqlParams params = {}) {
  SqlValue value = TAVORO_TRY(query_scalar(connection, query, params));
  if (auto* text = std::get_if<std::string>(&value)) return std::move(*text);
  return std::nullopt;
}

}  // namespace

Status enable_sync_clock(Connection& connection, const std::optional<SyncState>& state,
                         std::int64_t now_ms) {
  reset_ticked_clock(connection);
  if (!state) {
    TAVORO_TRY(
        sql_execute(connection, "UPDATE tavoro_sync_context SET enabled=0 WHERE singleton=1"));
    return {};
  }
  TAVORO_TRY(validate_sync_state(*state));
  SyncClock clock = TAVORO_TRY(new_sync_clock(state->node));
  if (now_ms < 0) return std::unexpected(core::invalid_input("Invalid clock time"));
  const std::string horizon = TAVORO_TRY(observe_horizon(now_ms));
  for (std::string_view query : kSyncStampQueries) {
    const auto stamp = TAVORO_TRY(stamp_text(connection, query, {horizon}));
    if (stamp) observe_hlc(clock, *stamp, static_cast<std::uint64_t>(now_ms));
  }
  TAVORO_TRY(format_hlc(clock));
  TAVORO_TRY(sql_execute(connection,
                         "UPDATE tavoro_sync_context SET enabled=1, wall=?, ms=?, counter=?, "
                         "node=? WHERE singleton=1",
                         {now_ms, static_cast<std::int64_t>(clock.ms),
                          static_cast<std::int64_t>(clock.counter), state->node}));
  return {};
}

Status raise_clock_floor(Connection& connection, const SyncClock& stamp) {
  // Stamps parse to at most 15 digits of milliseconds, so both fit SQLite's integer.
  const auto ms = static_cast<std::int64_t>(stamp.ms);
  const auto counter = static_cast<std::int64_t>(stamp.counter);
  TAVORO_TRY(sql_execute(connection,
                         "UPDATE tavoro_sync_context SET ms=MAX(ms,?), counter=CASE WHEN ?>ms "
                         "THEN ? WHEN ?=ms THEN MAX(counter,?) ELSE counter END WHERE singleton=1",
                         {ms, ms, counter, ms, counter}));
  return {};
}

Status raise_clock_floor_from_extension_stamps(Connection& connection) {
  for (std::string_view query : kExtensionStampQueries) {
    const auto text = TAVORO_TRY(stamp_text(connection, query));
    const auto stamp = text ? parse_hlc(*text) : std::nullopt;
    if (stamp) TAVORO_TRY(raise_clock_floor(connection, *stamp));
  }
  return {};
}

}  // namespace tavoro::db
