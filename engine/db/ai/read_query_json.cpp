/*
 * Turns query records into JSON objects, adding keys in a fixed order and leaving out optional
 * fields that are unset. The writers nest: report and metric queries place the list query under
 * `filter` and the period under `period`. Nothing is validated here and no state is kept between
 * calls.
 */
#include "db/ai/read_query_json.hpp"

#include <nlohmann/json.hpp>

namespace tavoro::db {
namespace {

void put_if_given(core::Json& out, const char* key, const std::optional<std::string>& value) {
  if (value) out[key] = *value;
}

}  // namespace

core::Json write_read_period(const ReadPeriod& period) {
  core::Json out = core::Json::object();
  // The enum value is used directly as an index, so the order of the enumerators and of the word
  // table must stay in step; LastQuarter, for one, has to land on "last_quarter".
  if (period.preset) out["preset"] = kReadPresetWords[static_cast<std::size_t>(*period.preset)];
  put_if_given(out, "from", period.from);
  put_if_given(out, "to", period.to);
  return out;
}

core::Json write_list_query(const ListQuery& query) {
  core::Json out = core::Json::object();
  put_if_given(out, "from", query.from);
  put_if_given(out, "to", query.to);
  out["contactIds"] = query.contact_ids;
  out["accountIds"] = query.account_ids;
  out["itemIds"] = query.item_ids;
  out["status"] = query.status;
  put_if_given(out, "text", query.text);
  put_if_given(out, "min", query.min);
  put_if_given(out, "max", query.max);
  put_if_given(out, "branchId", query.branch_id);
  put_if_given(out, "departmentId", query.department_id);
  put_if_given(out, "projectId", query.project_id);
  put_if_given(out, "locationId", query.location_id);
  out["mine"] = query.mine;
  out["includePending"] = query.include_pending;
  // A braced list of string-first pairs becomes a JSON object, not an array, giving
  // {"by":"amount","descending":true}.
  if (query.sort) out["sort"] = {{"by", query.sort->by}, {"descending", query.sort->descending}};
  put_if_given(out, "cursor", query.cursor);
  if (query.limit) out["limit"] = *query.limit;
  return out;
}

core::Json write_report_query(const ReportQuery& query) {
  core::Json out = core::Json::object();
  out["kind"] = query.kind;
  if (query.period) out["period"] = write_read_period(*query.period);
  out["filter"] = write_list_query(query.filter);
  put_if_given(out, "referenceId", query.reference_id);
  put_if_given(out, "obligation", query.obligation);
  return out;
}

core::Json write_metric_query(const MetricToolQuery& query) {
  core::Json out = core::Json::object();
  out["measure"] = query.measure;
  if (query.basis) out["basis"] = kReadBasisWords[static_cast<std::size_t>(*query.basis)];
  // Starts as an explicit array so that a query with no groupings writes [] and not null, which a
  // default Json would give.
  core::Json groups = core::Json::array();
  for (const ReadGrouping grouping : query.group_by) {
    groups.push_back(kReadGroupingWords[static_cast<std::size_t>(grouping)]);
  }
  out["groupBy"] = std::move(groups);
  out["filter"] = write_list_query(query.filter);
  if (query.period) out["period"] = write_read_period(*query.period);
  put_if_given(out, "compare", query.compare);
  return out;
}

}  // namespace tavoro::db
