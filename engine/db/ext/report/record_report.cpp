// An extension's report: the count of a list's kept records, or the sum of one
// of their amounts, one row per group and one column per month. Sums are kept
// in 128 bits of the report's smallest unit, so adding many amounts in minor
// units cannot overflow.
#include <algorithm>
#include <nlohmann/json.hpp>
#include <span>
#include <unordered_map>

#include "core/arg_record.hpp"
#include "core/money.hpp"
#include "db/ext/report/xr_report.hpp"

namespace tavoro::db {
namespace {

struct XrReportInput {
  std::string ext;
  std::string report;
  std::optional<std::string> from;
  std::optional<std::string> to;
};

constexpr auto record_fields(core::RecordTag<XrReportInput>) {
  using R = XrReportInput;
  return core::fields(core::member<&R::ext, core::as_text>("ext"),
                      core::member<&R::report, core::as_text>("report"),
                      core::member<&R::from, core::as_date>("from"),
                      core::member<&R::to, core::as_date>("to"));
}

struct XrReportMeasure {
  std::string_view unit = "count";
  int scale = 0;
  const ext::Field* field = nullptr;  // the summed field; none for a count
};

// No amount a record can hold comes near this many digits; a text longer than
// it counts nothing rather than overflowing the sums.
constexpr std::size_t kMaxReportValueDigits = 30;

core::Result<XrReportMeasure> settle_report_measure(const ext::Report& report,
                                                    const ext::RecordType& type) {
  if (report.measure.op == ext::MeasureOp::Count) return XrReportMeasure{};
  if (!report.measure.field)
    return std::unexpected(core::invalid_input("This report sums nothing"));
  const auto field = std::ranges::find(type.fields, *report.measure.field, &ext::Field::key);
  const auto not_a_number = core::invalid_input("This report sums a detail that is not a number");
  if (field == type.fields.end()) return std::unexpected(not_a_number);
  switch (field->type) {
    case ext::FieldType::Number:
      return XrReportMeasure{"number", 0, &*field};
    case ext::FieldType::Quantity:
      return XrReportMeasure{"quantity", std::min<int>(field->scale.value_or(3), 3), &*field};
    case ext::FieldType::Money:
      return XrReportMeasure{"money", 2, &*field};
    default:
      return std::unexpected(not_a_number);
  }
}

// A shown amount as a count of the report's units; text that does not read
// as a decimal of that scale counts 0.
core::Wide report_units(std::string_view text, int scale) {
  const bool negative = text.starts_with('-');
  if (negative) text.remove_prefix(1);
  const std::size_t point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  std::string digits(whole);
  if (point != std::string_view::npos) {
    const std::string_view decimals = text.substr(point + 1);
    if (decimals.size() > static_cast<std::size_t>(scale)) return 0;
    digits += decimals;
    digits.append(static_cast<std::size_t>(scale) - decimals.size(), '0');
  } else {
    digits.append(static_cast<std::size_t>(scale), '0');
  }
  if (digits.empty() || digits.size() > kMaxReportValueDigits) return 0;
  core::Wide units = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return 0;
    units = units * 10 + (c - '0');
  }
  return negative ? -units : units;
}

core::Wide record_units(const XrReportMeasure& measure, const XrRecord& record) {
  if (measure.field == nullptr) return 1;
  const auto value = record.fields.find(measure.field->key);
  if (value == record.fields.end()) return 0;
  if (value->is_string()) return report_units(value->get_ref<const std::string&>(), measure.scale);
  if (value->is_number()) return report_units(value->dump(), measure.scale);
  return 0;
}

std::string scaled_text(core::Wide units, int scale) {
  const bool negative = units < 0;
  unsigned __int128 magnitude =
      negative ? static_cast<unsigned __int128>(0) - static_cast<unsigned __int128>(units)
               : static_cast<unsigned __int128>(units);
  std::string digits;
  do {
    digits.insert(digits.begin(), char('0' + static_cast<int>(magnitude % 10)));
    magnitude /= 10;
  } while (magnitude != 0);
  if (scale > 0) {
    if (digits.size() <= static_cast<std::size_t>(scale))
      digits.insert(0, static_cast<std::size_t>(scale) + 1 - digits.size(), '0');
    digits.insert(digits.size() - static_cast<std::size_t>(scale), ".");
  }
  return negative ? "-" + digits : digits;
}

// The month column of a record's date, or none when the record falls outside.
std::optional<std::size_t> month_column(const XrReportPeriod& period, std::string_view date) {
  if (date < period.from || date > period.to) return std::nullopt;
  for (std::size_t i = 0; i < period.months.size(); ++i) {
    if (date.starts_with(period.months[i])) return i;
  }
  return std::nullopt;
}

// The day of a record by the date detail its report splits the months by.
std::optional<std::string> record_date(const ext::Report& report, const XrRecordRow& row) {
  const auto value = row.input.find(*report.by_month);
  if (value == row.input.end() || !value->is_string()) return std::nullopt;
  return value->get<std::string>();
}

constexpr std::string_view kKeptRecords =
    "r.discarded=0 AND COALESCE(json_extract(d.data_json,'$.discarded'),0)=0";

// The one statement that reads the report's kept records, narrowed to its
// days: per record its stage, month and the stored value of each detail the
// report reads. Records alike in all of those give the same group, month and
// amount, so they are counted together as they stream past (count_alike)
// and a long list is worked out as the few kinds they make. Counting them in
// a hash here costs a fraction of the sort a GROUP BY would make of them.
struct ReportStatement {
  std::string sql;
  std::vector<SqlValue> params;
};

ReportStatement report_statement(const ext::Report& report,
                                 const std::optional<XrReportPeriod>& period,
                                 std::span<const std::string> read_keys) {
  std::vector<SqlValue> params{report.record};
  std::string from = " FROM xr_records r LEFT JOIN xr_derived d ON d.record_id=r.id";
  if (!period) {
    from += " WHERE r.type=?1 AND ";
  } else if (*report.by_month == "created_at") {
    // An instant of the last day sorts below the day followed by "~".
    from += " WHERE r.type=?1 AND r.created_at>=?2 AND r.created_at<?3 AND ";
    params.emplace_back(period->from);
    params.emplace_back(period->to + "~");
  } else {
    from +=
        " JOIN xr_index i ON i.record_id=r.id AND i.field=?2 WHERE r.type=?1 AND i.v_text "
        "BETWEEN ?3 AND ?4 AND ";
    params.emplace_back(*report.by_month);
    params.emplace_back(period->from);
    params.emplace_back(period->to);
  }
  from += kKeptRecords;
  // The month is read only where the months are those the records were made
  // in; the statement keeps only records made within the period.
  const bool by_created_month = period && *report.by_month == "created_at";
  std::string sql = std::string("SELECT d.state AS d_state,") +
                    (by_created_month ? "substr(r.created_at,1,7)" : "''") + " AS month";
  for (std::size_t i = 0; i < read_keys.size(); ++i) {
    params.emplace_back("$.\"" + read_keys[i] + "\"");
    sql += ",r.input_json->?" + std::to_string(params.size()) + " AS v" + std::to_string(i);
  }
  sql += from;
  return {std::move(sql), std::move(params)};
}

// Records alike in every column the statement reads (stage, month, values),
// and how many of them there are.
struct AlikeRecords {
  std::vector<std::optional<std::string>> cells;
  std::int64_t records = 0;
};

core::Result<std::vector<AlikeRecords>> count_alike(Connection& connection,
                                                    const ReportStatement& statement,
                                                    int cell_count) {
  std::vector<AlikeRecords> kinds;
  std::unordered_map<std::string, std::size_t> kind_of;
  std::string key;
  TAVORO_TRY(query_each_column_row(
      connection, statement.sql, statement.params,
      [&](const ColumnRow& row) -> core::Result<RowFlow> {
        // Each cell as a null mark, or its length and bytes, so no two rows
        // that differ share a key.
        key.clear();
        for (int i = 0; i < cell_count; ++i) {
          const std::optional<std::string_view> cell = TAVORO_TRY(row.optional_text(i));
          if (!cell) {
            key += '\0';
            continue;
          }
          key += '\1';
          key += std::to_string(cell->size());
          key += ':';
          key += *cell;
        }
        const auto [found, fresh] = kind_of.try_emplace(key, kinds.size());
        if (fresh) {
          AlikeRecords kind;
          for (int i = 0; i < cell_count; ++i) {
            std::optional<std::string_view> cell = TAVORO_TRY(row.optional_text(i));
            kind.cells.push_back(cell ? std::optional<std::string>(*cell) : std::nullopt);
          }
          kinds.push_back(std::move(kind));
        }
        ++kinds[found->second].records;
        return RowFlow::Continue;
      }));
  return kinds;
}

// The record a grouped row stands for, as far as the report reads it.
core::Result<XrRecordRow> grouped_record(const ext::Report& report, const AlikeRecords& stored,
                                         std::span<const std::string> read_keys) {
  XrRecordRow row;
  row.type = report.record;
  row.state = stored.cells[0];
  if (!stored.cells[1]) return std::unexpected(core::storage_error());
  row.created_at = *stored.cells[1];
  for (std::size_t i = 0; i < read_keys.size(); ++i) {
    const std::optional<std::string>& text = stored.cells[i + 2];
    if (!text) continue;
    core::Json value = core::parse_json(*text);
    if (value.is_discarded()) return std::unexpected(core::storage_error());
    row.input[read_keys[i]] = std::move(value);
  }
  return row;
}

core::Json scaled_texts(const std::vector<core::Wide>& sums, int scale) {
  core::Json texts = core::Json::array();
  for (core::Wide sum : sums) texts.push_back(scaled_text(sum, scale));
  return texts;
}

core::Json optional_day(const std::optional<XrReportPeriod>& period, bool first) {
  if (!period) return nullptr;
  return first ? period->from : period->to;
}

}  // namespace

core::Result<core::Json> run_xr_report(BooksContext& ctx, const core::Json& argument,
                                       const XrReportReads& reads) {
  const XrReportInput input = TAVORO_TRY(core::read_checked_record<XrReportInput>(argument));
  const std::optional<InstalledExtension> installed = TAVORO_TRY(load_ext_install(ctx, input.ext));
  if (!installed || !installed->enabled || installed->uninstalled)
    return std::unexpected(core::not_found("This feature is not turned on"));
  const auto& reports = installed->manifest.reports;
  const auto report = std::ranges::find(reports, input.report, &ext::Report::id);
  if (report == reports.end()) return std::unexpected(core::not_found("That report was not found"));
  const XrList list = TAVORO_TRY(load_ext_list(ctx, report->record));
  TAVORO_TRY(require_ext_access(ctx, list.installed, "xrReport", list.type.permissions.view));
  const XrReportMeasure measure = TAVORO_TRY(settle_report_measure(*report, list.type));
  std::optional<XrReportPeriod> period;
  if (report->by_month) {
    period = TAVORO_TRY(settle_xr_report_period(input.from, input.to, reads.today));
  }
  const std::size_t columns = period ? period->months.size() : 1;

  XrReportGroups groups(ctx, *report, list.type, reads);
  std::vector<std::string> read_keys(report->group_by.begin(), report->group_by.end());
  if (measure.field != nullptr) read_keys.push_back(measure.field->key);
  if (report->by_month && *report->by_month != "created_at") read_keys.push_back(*report->by_month);
  std::ranges::sort(read_keys);
  const auto repeated = std::ranges::unique(read_keys);
  read_keys.erase(repeated.begin(), repeated.end());
  std::erase(read_keys, std::string("state"));
  std::map<std::vector<std::string>, std::vector<core::Wide>> sums;
  const ReportStatement statement = report_statement(*report, period, read_keys);
  const std::vector<AlikeRecords> kinds =
      TAVORO_TRY(count_alike(ctx.connection, statement, static_cast<int>(read_keys.size()) + 2));
  for (const AlikeRecords& kind : kinds) {
    const XrRecordRow row = TAVORO_TRY(grouped_record(*report, kind, read_keys));
    std::size_t column = 0;
    if (period && *report->by_month == "created_at") {
      const auto month = std::ranges::find(period->months, row.created_at);
      if (month == period->months.end()) continue;
      column = static_cast<std::size_t>(month - period->months.begin());
    } else if (period) {
      const std::optional<std::string> date = record_date(*report, row);
      const std::optional<std::size_t> found = date ? month_column(*period, *date) : std::nullopt;
      if (!found) continue;
      column = *found;
    }
    const XrRecord record = build_xr_record_view(list.type, row);
    std::vector<std::string> key = TAVORO_TRY(groups.key_of(record));
    auto& group = sums.try_emplace(std::move(key), columns, core::Wide{0}).first->second;
    group[column] += record_units(measure, record) * kind.records;
  }

  core::Json rows = core::Json::array();
  std::vector<core::Wide> totals(columns + 1, 0);
  for (const auto& [key, values] : sums) {
    core::Wide total = 0;
    for (std::size_t i = 0; i < columns; ++i) {
      total += values[i];
      totals[i] += values[i];
    }
    totals[columns] += total;
    core::Json row = core::Json::object();
    row["keys"] = key;
    row["values"] = scaled_texts(values, measure.scale);
    row["total"] = scaled_text(total, measure.scale);
    rows.push_back(std::move(row));
  }
  core::Json reply = core::Json::object();
  reply["ext"] = list.installed.ext_id;
  reply["id"] = report->id;
  reply["label"] = report->label;
  reply["groups"] = groups.headings();
  reply["months"] = period ? core::Json(period->months) : core::Json::array();
  reply["unit"] = measure.unit;
  reply["from"] = optional_day(period, true);
  reply["to"] = optional_day(period, false);
  reply["rows"] = std::move(rows);
  reply["totals"] = scaled_texts(totals, measure.scale);
  TAVORO_TRY(compact_json_text(reply));
  return reply;
}

}  // namespace tavoro::db
