/*
 * Builds JSON objects field by field from a list query or a period. Optional strings go through
 * one helper that leaves the key out when there is no value, so a reader can tell an absent field
 * from an empty one.
 */
#include "db/ai/query_json.hpp"

#include <nlohmann/json.hpp>

namespace tavoro::db {
namespace {

void put_if_set(core::Json& out, const char* key, const std::optional<std::string>& value) {
  if (value) out[key] = *value;
}

}  // namespace

core::Json write_list_query(const ListQuery& query) {
  core::Json out = core::Json::object();
  put_if_set(out, "from", query.from);
  put_if_set(out, "to", query.to);
  out["contactIds"] = query.contact_ids;
  out["accountIds"] = query.account_ids;
  out["itemIds"] = query.item_ids;
  out["status"] = query.status;
  put_if_set(out, "text", query.text);
  put_if_set(out, "min", query.min);
  put_if_set(out, "max", query.max);
  put_if_set(out, "branchId", query.branch_id);
  put_if_set(out, "departmentId", query.department_id);
  put_if_set(out, "projectId", query.project_id);
  put_if_set(out, "locationId", query.location_id);
  out["mine"] = query.mine;
  out["includePending"] = query.include_pending;
  // Each inner pair starts with a string, so nlohmann reads the braces as an object with two keys,
  // not as an array of arrays.
  if (query.sort) out["sort"] = {{"by", query.sort->by}, {"descending", query.sort->descending}};
  put_if_set(out, "cursor", query.cursor);
  if (query.limit) out["limit"] = *query.limit;
  return out;
}

core::Json write_read_period(const ReadPeriod& period) {
  core::Json out = core::Json::object();
  // The preset's numeric value is the index, so kReadPresetWords must keep the enumerators' order.
  if (period.preset) out["preset"] = kReadPresetWords[static_cast<std::size_t>(*period.preset)];
  put_if_set(out, "from", period.from);
  put_if_set(out, "to", period.to);
  return out;
}

}  // namespace tavoro::db
