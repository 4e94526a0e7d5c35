// The book helpers module's functions and their table.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/books_layout.hpp"
#include "core/dates.hpp"
#include "core/hlc.hpp"
#include "core/local_meta_keys.hpp"
#include "core/result.hpp"
#include "core/schedule.hpp"
#include "wasm/helper_calls.hpp"
#include "wasm/module_args.hpp"

namespace tavoro::wasm {
namespace {

// Checked before a number from the page is narrowed to eight bits; without it 256 would turn into
// 0 and give a valid-looking but different node id.
constexpr std::uint64_t kMaxByte = 255;
// How many dates dueOccurrences lists when the page names no limit.
constexpr std::uint64_t kDueOccurrencesLimit = 100;

// Writes the same three members read_clock takes, so the page can hand an answered clock straight
// back in the next call.
Json clock_json(const core::SyncClock& clock) {
  return Json{{"node", clock.node}, {"ms", clock.ms}, {"counter", clock.counter}};
}

// {node, ms, counter} as the page keeps it between steps; other members are
// ignored.
struct ClockMembers {
  // Only known to be text at this point; new_sync_clock decides whether it is a node.
  std::string node;
  std::uint64_t ms = 0;
  // Wider than the clock's own 32-bit counter, so that read_clock can compare the page's number
  // with the limit before narrowing it.
  std::uint64_t counter = 0;
};

// The record reader finds this list through the tag's type, so it has to stay in the namespace of
// ClockMembers. None of the three is marked optional: a clock with one missing is refused, not
// filled with zero.
constexpr auto record_fields(core::RecordTag<ClockMembers>) {
  using C = ClockMembers;
  return core::fields(core::member<&C::node, core::as_text>("node"),
                      core::member<&C::ms, read_count>("ms"),
                      core::member<&C::counter, read_count>("counter"));
}

// Rebuilds the clock from what the page sent, trusting none of it: new_sync_clock may refuse the
// node, then the held time and counter replace the new clock's own and are held to their limits.
// Nothing is kept in the module between calls.
Result<core::SyncClock> read_clock(const Json& value) {
  const ClockMembers members =
      TAVORO_TRY(core::read_record<ClockMembers>(value, core::UnknownMembers::Ignored));
  core::SyncClock clock = TAVORO_TRY(core::new_sync_clock(members.node));
  clock.ms = members.ms;
  const std::uint64_t counter = members.counter;
  // Both limits are themselves allowed. The counter must be checked before the cast below, which
  // would wrap 4,294,967,296 to 0 and let the clock issue stamps it had already passed.
  if (clock.ms > core::kMaxHlcMs || counter > core::kMaxHlcCounter) {
    return std::unexpected(core::invalid_input(core::kInvalidSyncClock));
  }
  clock.counter = static_cast<std::uint32_t>(counter);
  return clock;
}

// A value that is not text answers false instead of an error, so the page may ask about anything
// it holds.
bool text_passes(const Json& value, bool (*test)(std::string_view)) {
  return value.is_string() && test(value.get_ref<const std::string&>());
}

Result<Json> is_business_id(const Json& args) {
  return text_passes(arg(args, 0), core::is_business_id);
}

Result<Json> books_layout(const Json& args) {
  const std::string business_id = TAVORO_TRY(read_text(arg(args, 0)));
  const core::BooksLayout layout = TAVORO_TRY(core::books_layout(business_id));
  return core::to_json(layout);
}

// Null covers both a value that is not text and a name no business id can be read from; neither is
// an error.
Result<Json> business_id_from_worker_name(const Json& args) {
  const Json& name = arg(args, 0);
  if (!name.is_string()) return Json();
  const auto id = core::business_id_from_worker_name(name.get_ref<const std::string&>());
  return id ? Json(*id) : Json();
}

Result<Json> is_local_meta_key(const Json& args) {
  return text_passes(arg(args, 0), core::local_only_meta_key);
}

// Writes a stamp from loose parts, with no clock to advance.
Result<Json> encode_hlc(const Json& args) {
  const std::uint64_t ms = TAVORO_TRY(read_count(arg(args, 0)));
  const std::uint64_t counter = TAVORO_TRY(read_count(arg(args, 1)));
  const std::string node = TAVORO_TRY(read_text(arg(args, 2)));
  // The counter is checked here because the cast would hide an overflow from format_hlc. The time
  // is passed on at full width, so it needs no such check first.
  if (counter > core::kMaxHlcCounter)
    return std::unexpected(core::invalid_input(core::kInvalidSyncClock));
  std::string stamp = TAVORO_TRY(core::format_hlc({node, ms, static_cast<std::uint32_t>(counter)}));
  return stamp;
}

// Answers null for text that is no stamp, so a caller must test for null before using the clock.
Result<Json> parse_hlc(const Json& args) {
  const Json& text = arg(args, 0);
  if (!text.is_string()) return Json();
  const auto clock = core::parse_hlc(text.get_ref<const std::string&>());
  return clock ? clock_json(*clock) : Json();
}

// The page supplies the bytes and the module only turns them into an id, so the same bytes give
// the same node. The list must have exactly kSyncNodeBytes items; a wrong length is refused as an
// invalid node, an item above 255 as a bad field.
Result<Json> new_node_id(const Json& args) {
  const Json* list = TAVORO_TRY(read_list(arg(args, 0)));
  if (list->size() != core::kSyncNodeBytes) {
    return std::unexpected(core::invalid_input(core::kInvalidSyncNode));
  }
  std::vector<std::uint8_t> bytes;
  for (const Json& item : *list) {
    const std::uint64_t byte = TAVORO_TRY(read_count(item));
    if (byte > kMaxByte) return std::unexpected(core::fields_error());
    bytes.push_back(static_cast<std::uint8_t>(byte));
  }
  std::string node = TAVORO_TRY(core::node_id_from_bytes(bytes));
  return node;
}

// The first clock of a node; the page keeps the answer and passes it to hlcTick and hlcObserve
// from then on.
Result<Json> hlc_new(const Json& args) {
  const std::string node = TAVORO_TRY(read_text(arg(args, 0)));
  const core::SyncClock clock = TAVORO_TRY(core::new_sync_clock(node));
  return clock_json(clock);
}

// The clock after one tick and the stamp it issued.
Result<Json> hlc_tick(const Json& args) {
  // This is a local copy, so the page has to store the answered clock before its next call;
  // ticking the old one again would start from the same state.
  core::SyncClock clock = TAVORO_TRY(read_clock(arg(args, 0)));
  const std::uint64_t now_ms = TAVORO_TRY(read_count(arg(args, 1)));
  // Ticks before formatting, so the stamp is that of the advanced clock. If formatting fails, the
  // call answers only the error and the page still holds its earlier clock.
  core::tick_hlc(clock, now_ms);
  const std::string stamp = TAVORO_TRY(core::format_hlc(clock));
  return Json{{"clock", clock_json(clock)}, {"stamp", stamp}};
}

Result<Json> hlc_observe(const Json& args) {
  core::SyncClock clock = TAVORO_TRY(read_clock(arg(args, 0)));
  const Json& stamp = arg(args, 1);
  const std::uint64_t now_ms = TAVORO_TRY(read_count(arg(args, 2)));
  // A stamp that is not text is skipped and the clock comes back as it was, but a bad clock or
  // time has already been refused above.
  if (stamp.is_string()) core::observe_hlc(clock, stamp.get_ref<const std::string&>(), now_ms);
  return clock_json(clock);
}

// A repeating schedule as the page holds it (a saved repeating invoice, say):
// members other than these are ignored.
struct ScheduleMembers {
  std::string start_date;
  // The default never survives a successful read, because the frequency is a required member.
  core::ScheduleFrequency frequency = core::ScheduleFrequency::Monthly;
  std::optional<std::string> end_date;
  std::optional<std::uint64_t> max_count;
  // A schedule sent without its progress counts as not yet started: both numbers stay 0.
  std::uint64_t next_index = 0;
  std::uint64_t created_count = 0;
};

// Dates and the frequency word are checked while reading, so a ScheduleMembers that was read holds
// no malformed date.
constexpr auto record_fields(core::RecordTag<ScheduleMembers>) {
  using S = ScheduleMembers;
  return core::fields(
      core::member<&S::start_date, core::as_date>("startDate"),
      core::member<&S::frequency,
                   core::as_word<core::ScheduleFrequency, core::kScheduleFrequencyWords>>(
          "frequency"),
      core::member<&S::end_date, core::as_date>("endDate"),
      core::member<&S::max_count, read_count>("maxCount"),
      core::member<&S::next_index, read_count>("nextIndex", core::Presence::Optional),
      core::member<&S::created_count, read_count>("createdCount", core::Presence::Optional));
}

// Each schedule call reads the whole record, even those that use only the start and frequency, so
// a malformed endDate refuses occurrenceDate as well.
Result<core::Schedule> read_schedule(const Json& value) {
  ScheduleMembers members =
      TAVORO_TRY(core::read_record<ScheduleMembers>(value, core::UnknownMembers::Ignored));
  core::Schedule schedule;
  schedule.start_date = std::move(members.start_date);
  schedule.frequency = members.frequency;
  schedule.end_date = std::move(members.end_date);
  schedule.max_count = members.max_count;
  schedule.next_index = members.next_index;
  schedule.created_count = members.created_count;
  return schedule;
}

// For a date passed as an argument of its own, outside a record: it must be text first and then an
// ISO date.
Result<std::string> read_schedule_day(const Json& value) {
  const std::string text = TAVORO_TRY(read_text(value));
  return core::parse_iso_date(text);
}

// The index goes with the date so the page can tell which step of the schedule it is, counted from
// the start date.
Json step_json(const core::ScheduleStep& step) {
  return Json{{"date", step.date}, {"index", step.index}};
}

Result<Json> add_months_clamped(const Json& args) {
  const std::string date = TAVORO_TRY(read_text(arg(args, 0)));
  // Read as a signed integer, unlike the schedule indexes, which are counts and cannot be below
  // zero.
  const std::int64_t months = TAVORO_TRY(read_integer(arg(args, 1)));
  std::string moved = TAVORO_TRY(core::add_schedule_months(date, months));
  return moved;
}

// The index asked for is the argument, not the schedule's nextIndex, which plays no part here; nor
// do the end date and the maximum count.
Result<Json> occurrence_date(const Json& args) {
  const core::Schedule schedule = TAVORO_TRY(read_schedule(arg(args, 0)));
  const std::uint64_t index = TAVORO_TRY(read_count(arg(args, 1)));
  std::string date =
      TAVORO_TRY(core::schedule_date(schedule.start_date, schedule.frequency, index));
  return date;
}

// Looks only at the start date and frequency, so the index may lie past the schedule's end;
// resumeIndex is the call that is given the whole schedule.
Result<Json> first_index_on_or_after(const Json& args) {
  const core::Schedule schedule = TAVORO_TRY(read_schedule(arg(args, 0)));
  const std::string date = TAVORO_TRY(read_schedule_day(arg(args, 1)));
  const std::uint64_t index = TAVORO_TRY(
      core::first_schedule_index_on_or_after(schedule.start_date, schedule.frequency, date));
  return index;
}

Result<Json> next_occurrence(const Json& args) {
  const core::Schedule schedule = TAVORO_TRY(read_schedule(arg(args, 0)));
  const std::optional<core::ScheduleStep> step = TAVORO_TRY(core::next_schedule_step(schedule));
  // Null means the schedule has no further step; a schedule that cannot be read or worked is an
  // error instead.
  return step ? step_json(*step) : Json();
}

Result<Json> due_occurrences(const Json& args) {
  const core::Schedule schedule = TAVORO_TRY(read_schedule(arg(args, 0)));
  const std::string run_date = TAVORO_TRY(read_schedule_day(arg(args, 1)));
  const Json& limit_arg = arg(args, 2);
  std::uint64_t limit = kDueOccurrencesLimit;
  // Only null takes the default of 100. Any other value must read as a count, so a malformed limit
  // is refused, not replaced.
  if (!limit_arg.is_null()) limit = TAVORO_TRY(read_count(limit_arg));
  const std::vector<core::ScheduleStep> steps =
      TAVORO_TRY(core::due_schedule_steps(schedule, run_date, limit));
  Json list = Json::array();
  for (const core::ScheduleStep& step : steps) list.push_back(step_json(step));
  return list;
}

Result<Json> resume_index(const Json& args) {
  const core::Schedule schedule = TAVORO_TRY(read_schedule(arg(args, 0)));
  const std::string date = TAVORO_TRY(read_schedule_day(arg(args, 1)));
  const std::uint64_t index = TAVORO_TRY(core::resume_schedule_index(schedule, date));
  return index;
}

}  // namespace

// The names are what the page calls by, so renaming one breaks its callers even though the C++
// still builds. A new function needs a row here to be reachable.
std::span<const ModuleFunction> helper_functions() {
  // Static because the returned span only points at the table; a plain local array would be gone
  // once this function returns.
  static constexpr ModuleFunction functions[] = {
      {"isBusinessId", is_business_id},
      {"booksLayout", books_layout},
      {"businessIdFromWorkerName", business_id_from_worker_name},
      {"isLocalMetaKey", is_local_meta_key},
      {"encodeHlc", encode_hlc},
      {"parseHlc", parse_hlc},
      {"newNodeId", new_node_id},
      {"hlcNew", hlc_new},
      {"hlcTick", hlc_tick},
      {"hlcObserve", hlc_observe},
      {"addMonthsClamped", add_months_clamped},
      {"occurrenceDate", occurrence_date},
      {"firstIndexOnOrAfter", first_index_on_or_after},
      {"nextOccurrence", next_occurrence},
      {"dueOccurrences", due_occurrences},
      {"resumeIndex", resume_index},
  };
  return functions;
}

}  // namespace tavoro::wasm
