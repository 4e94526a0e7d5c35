#include "db/payroll/hr_feed/earlier_lines.hpp"

#include <algorithm>
#include <cstring>
#include <functional>
#include <nlohmann/json.hpp>
#include <tuple>
#include <utility>

#include "core/dates.hpp"
#include "core/identifier.hpp"
#include "core/json_members.hpp"
#include "core/record_text.hpp"
#include "db/base/store.hpp"
#include "db/payroll/hr_feed/hr_sources.hpp"
#include "db/payroll/lines/payroll_line.hpp"
#include "db/payroll/payroll_reading.hpp"
#include "db/payroll_links/run_recorded.hpp"

namespace tavoro::db {
namespace {

// What squaring an earlier period needs of its line: the line's id and what HR
// generated for it, else its input.
struct SquaredPart {
  std::string line_id;
  PayrollLineInput input;
};

// A line's top-level members, found once for every reading of the line.
using Members = std::optional<std::vector<core::JsonMember>>;

// Read from those members alone, so that a year of earlier lines is not parsed
// whole for each employee; nothing when the text is of another shape, which a
// full read of the line then decides.
core::Result<std::optional<SquaredPart>> squared_part_of(const Members& members) {
  if (!members) return std::nullopt;
  const std::optional<std::string_view> id = core::find_member(*members, "id");
  if (!id || id->size() < 2 || id->front() != '"' || id->find('\\') != std::string_view::npos) {
    return std::nullopt;
  }
  const std::optional<std::string_view> snapshot = core::find_member(*members, "hrSnapshot");
  std::optional<std::string_view> input;
  if (!snapshot || *snapshot == "null") {
    input = core::find_member(*members, "input");
  } else if (snapshot->front() == '{') {
    const std::optional<std::vector<core::JsonMember>> inner = core::object_members(*snapshot);
    if (inner) input = core::find_member(*inner, "generated");
  }
  if (!input) return std::nullopt;
  // Most inputs are plain text and numbers, which build without the parser.
  std::optional<core::Json> value = core::plain_json(*input);
  if (!value) value = TAVORO_TRY(payroll_detail::parse_stored_json(*input));
  if (!value->is_object()) return std::nullopt;
  SquaredPart out;
  out.line_id = std::string(id->substr(1, id->size() - 2));
  TAVORO_TRY(core::check_identifier(out.line_id));
  out.input = TAVORO_TRY(line_input_from_json(*value));
  return out;
}

// The squared part of a line whose top-level members are `members`.
core::Result<SquaredLine> squared_line_with(std::string_view text, const Members& members,
                                            std::string_view start, std::string_view end,
                                            std::string_view period) {
  SquaredLine one;
  std::optional<SquaredPart> part = TAVORO_TRY(squared_part_of(members));
  if (part) {
    one.line_id = std::move(part->line_id);
    one.input = std::move(part->input);
  } else {
    PayrollLine line = TAVORO_TRY(deserialize_payroll_line(text));
    one.line_id = line.id;
    one.input = line.hr_snapshot ? line.hr_snapshot->generated : line.input;
  }
  one.start = TAVORO_TRY(core::parse_iso_date(start));
  one.end = TAVORO_TRY(core::parse_iso_date(end));
  one.period = std::string(period);
  return one;
}

}  // namespace

core::Result<SquaredLine> squared_line_of(std::string_view text, std::string_view start,
                                          std::string_view end, std::string_view period) {
  return squared_line_with(text, core::object_members(text), start, end, period);
}

namespace {

// Whether the text holds the pattern. The C library's search skips on pairs of
// bytes, which the colons and quotes of a stored line's JSON keep matching
// one at a time: over a year of whole lines it is several times faster than
// std::boyer_moore_horspool_searcher.
bool holds_text(std::string_view text, std::string_view pattern) {
  return memmem(text.data(), text.size(), pattern.data(), pattern.size()) != nullptr;
}

}  // namespace

bool names_adjustment(std::string_view text) {
  return holds_text(text, "\"hr_adjustment:");
}

namespace {

// The books' readings: absent while no scope is open.
struct OpenEarlierLines {
  std::optional<EarlierLines> readings;
};

// Adds the line's basic as the per-employee query sums it: the basic HR
// generated when the line keeps a snapshot object, else its basic amount; a
// missing or null one counts nothing. False for any other value.
bool add_line_basic(const Members& members, std::int64_t& sum) {
  if (!members) return false;
  const std::optional<std::string_view> snapshot = core::find_member(*members, "hrSnapshot");
  std::optional<std::string_view> basic = core::find_member(*members, "basicAmount");
  if (snapshot && snapshot->front() == '{') {
    const std::optional<std::string_view> generated = core::member_text(*snapshot, "generated");
    basic = generated ? core::member_text(*generated, "basicPay") : std::nullopt;
  }
  if (!basic || *basic == "null") return true;
  const std::optional<std::int64_t> amount = core::plain_integer(*basic);
  return amount && !__builtin_add_overflow(sum, *amount, &sum);
}

PostedMonths& months_of(EarlierLines& readings, std::string_view employee) {
  auto found = readings.posted.find(employee);
  if (found == readings.posted.end()) {
    found = readings.posted.emplace(std::string(employee), PostedMonths{}).first;
  }
  return found->second;
}

void add_adjustment_row(EarlierLines& readings, std::string_view employee, const ColumnRow& row,
                        const Members& members, bool earlier, bool live) {
  AdjustmentRow out;
  const auto period_end = row.text(3);
  const auto run = row.text(4);
  if (period_end) out.period_end = std::string(*period_end);
  if (run) out.run_id = std::string(*run);
  const core::Result<std::string_view> text = row.text(7);
  if (!text) {
    out.text = std::unexpected(text.error());
  } else {
    if (live && names_adjustment(*text)) out.naming = std::string(*text);
    if (earlier) {
      // The query reads the dates and month after the text, and stops at the
      // first that does not read.
      out.earlier = [&]() -> core::Result<SquaredLine> {
        const std::string_view start = TAVORO_TRY(row.text(2));
        const std::string_view end = TAVORO_TRY(period_end);
        const std::string_view period = TAVORO_TRY(row.text(1));
        return squared_line_with(*text, members, start, end, period);
      }();
    }
  }
  readings.adjustment_rows[std::string(employee)].push_back(std::move(out));
}

// One pass over the employees' lines of the other unreversed runs (the run's
// own lines count for none of the readings): the regular runs' lines before
// the run's month for the posted months, the live lines that name pay
// arrears, and every other line not removed for the adjustments. The text
// tests are made here: SQLite's instr() compares at every quote of every line.
constexpr std::string_view kOtherLinesSql =
    "SELECT l.employee_id,r.period,r.period_start,r.period_end,r.id,r.kind='regular' AND "
    "r.period<?," TAVORO_RUN_RECORDED
    ",l.data_json,r.status IN ('approved','paid') AND "
    "l.removed_at IS NULL,r.status IN ('draft','approved','paid') AND l.removed_at IS NULL,"
    "l.removed_at IS NULL,CASE WHEN r.kind='regular' AND " TAVORO_RUN_RECORDED
    " AND "
    "r.period_end<? THEN 1 ELSE 0 END,CASE WHEN r.status IN ('draft','approved','paid') AND "
    "r.id<>? THEN 1 ELSE 0 END FROM payroll_lines l JOIN payroll_runs r ON r.id=l.run_id "
    "WHERE l.employee_id IN (SELECT value FROM json_each(?)) AND r.reversal_entry_id IS NULL AND "
    "r.id<>?";

core::Status read_lines(BooksContext& books, EarlierLines& readings) {
  core::Json employees = core::Json::array();
  for (const std::string& id : readings.employees) employees.push_back(id);
  TAVORO_TRY(query_each_column_row(
      books.connection, kOtherLinesSql,
      {SqlValue(readings.to_month), SqlValue(readings.period_start), SqlValue(readings.run_id),
       SqlValue(employees.dump()), SqlValue(readings.run_id)},
      [&](const ColumnRow& row) -> core::Result<RowFlow> {
        const std::string_view employee = TAVORO_TRY(row.text(0));
        const std::int64_t kept = TAVORO_TRY(row.integer(10));
        const std::int64_t squared = TAVORO_TRY(row.integer(11));
        const std::int64_t carried = TAVORO_TRY(row.integer(12));
        const std::int64_t earlier_regular = TAVORO_TRY(row.integer(5));
        const std::int64_t live = TAVORO_TRY(row.integer(9));
        const std::int64_t paid = TAVORO_TRY(row.integer(8));
        const bool adjusts = kept != 0 && (squared != 0 || carried != 0);
        // Both the squaring and the posted basic read the line's members.
        const core::Result<std::string_view> line_text = row.text(7);
        const bool sums = earlier_regular != 0 && paid != 0;
        const Members members = line_text && ((adjusts && squared != 0) || sums)
                                    ? core::object_members(*line_text)
                                    : std::nullopt;
        if (adjusts)
          add_adjustment_row(readings, employee, row, members, squared != 0, carried != 0);
        if (earlier_regular == 0 && live == 0) return RowFlow::Continue;
        const std::string_view text = TAVORO_TRY(line_text);
        if (live != 0 && holds_text(text, "\"arrears:pay:")) {
          const std::string_view run = TAVORO_TRY(row.text(4));
          readings.arrears_lines[std::string(employee)].push_back(
              ArrearsLine{.run_id = std::string(run), .text = std::string(text)});
        }
        if (earlier_regular == 0) return RowFlow::Continue;
        const std::string_view period = TAVORO_TRY(row.text(1));
        const std::int64_t posted_run = TAVORO_TRY(row.integer(6));
        PostedMonths& months = months_of(readings, employee);
        if (posted_run != 0) months.months.emplace(period);
        if (paid == 0 || months.unsure) return RowFlow::Continue;
        std::int64_t& sum = months.paid[std::string(period)];
        if (!add_line_basic(members, sum)) months.unsure = true;
        return RowFlow::Continue;
      }));
  for (auto& [employee, rows] : readings.adjustment_rows) {
    std::ranges::stable_sort(rows, [](const AdjustmentRow& a, const AdjustmentRow& b) {
      return std::tie(a.period_end, a.run_id) < std::tie(b.period_end, b.run_id);
    });
  }
  return {};
}

}  // namespace

EarlierLines* earlier_lines(BooksContext& books, std::string_view run_id, std::string_view to_month,
                            std::string_view employee_id) {
  OpenEarlierLines* open = books.domain_states.find<OpenEarlierLines>();
  if (open == nullptr || !open->readings) return nullptr;
  EarlierLines& readings = *open->readings;
  if (readings.run_id != run_id || readings.to_month != to_month) return nullptr;
  if (!readings.employees.contains(employee_id)) return nullptr;
  if (!readings.loaded) {
    readings.loaded = true;
    readings.usable = read_lines(books, readings).has_value();
  }
  return readings.usable ? &readings : nullptr;
}

core::Result<std::vector<std::string>> holidays_between(BooksContext& books, std::string_view from,
                                                        std::string_view to) {
  const HrPaySources& hr = hr_pay_sources();
  OpenEarlierLines* open = books.domain_states.find<OpenEarlierLines>();
  if (open == nullptr || !open->readings) return hr.holiday_dates_between(books, from, to);
  auto& kept = open->readings->holidays_between;
  const std::string key = std::string(from) + "/" + std::string(to);
  if (const auto found = kept.find(key); found != kept.end()) return found->second;
  std::vector<std::string> holidays = TAVORO_TRY(hr.holiday_dates_between(books, from, to));
  return kept.emplace(key, std::move(holidays)).first->second;
}

EarlierLinesScope::EarlierLinesScope(BooksContext& books, const PayrollRunContext& run,
                                     std::set<std::string, std::less<>> employees)
    : books_(books) {
  EarlierLines readings;
  readings.run_id = run.id;
  readings.to_month = run.period.substr(0, 7);
  readings.period_start = run.period_start;
  readings.employees = std::move(employees);
  books.state<OpenEarlierLines>().readings = std::move(readings);
}

EarlierLinesScope::~EarlierLinesScope() {
  books_.state<OpenEarlierLines>().readings.reset();
}

}  // namespace tavoro::db
