/*
 * Works out which headcount duties apply on a day and what evidence there is for each.
 * hr_compliance counts the people, walks the pack's triggers and uses the trigger key to choose
 * the evidence: a compliance record, an issued policy with its acknowledgements, or none. A duty
 * with its record in place gives no prompt, while policy duties also add to a running total of
 * missing acknowledgements. The same day goes into each lookup, so the answer describes that day
 * and not the present.
 */
#include "db/hr/compliance/compliance_summary.hpp"

#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <variant>

#include "core/result.hpp"
#include "db/base/store.hpp"
#include "db/hr/compliance/compliance_records.hpp"
#include "db/hr/events/employee_state.hpp"
#include "db/hr_links/effective_pack.hpp"
#include "db/hr_links/hr_access.hpp"

namespace tavoro::db {
namespace {

// Acknowledgements are matched on both values, so one given for an earlier version does not count
// for a later one.
struct IssuedPolicy {
  std::string id;
  std::int64_t version = 0;
};

// The version in force on the day: issued by then and not archived, the
// highest version, then the latest issue, then the lowest id.
core::Result<std::optional<IssuedPolicy>> policy_in_force(BooksContext& books,
                                                          std::string_view kind,
                                                          std::string_view day) {
  // Days are ISO text, so comparing them as strings compares them as dates. With version 1 issued
  // on 2026-01-01 and version 2 on 2026-03-01, the day 2026-01-15 gives version 1.
  const std::optional<RowMap> row = TAVORO_TRY(query_first_row(
      books.connection,
      "SELECT id,version FROM hr_policies WHERE kind=? AND archived=0 AND issued_on IS NOT NULL "
      "AND issued_on<=? ORDER BY version DESC,issued_on DESC,id LIMIT 1",
      {SqlValue(std::string(kind)), SqlValue(std::string(day))}));
  if (!row) return std::nullopt;
  IssuedPolicy policy;
  const std::string_view id = TAVORO_TRY(row_str(*row, "id"));
  policy.id = std::string(id);
  policy.version = TAVORO_TRY(row_int(*row, "version"));
  return policy;
}

// The people in service on the day who have not acknowledged the version by
// then.
core::Result<std::uint32_t> acknowledgements_outstanding(BooksContext& books,
                                                         const IssuedPolicy& policy,
                                                         std::string_view day) {
  // Only the date part of the timestamp is compared. As text, "2026-01-15T09:00:00Z" sorts after
  // "2026-01-15", so without the cut an acknowledgement made on the day itself would be missed.
  const std::vector<RowMap> rows = TAVORO_TRY(
      query_all_rows(books.connection,
                     "SELECT employee_id FROM hr_policy_acks WHERE policy_id=? AND version=? AND "
                     "substr(acknowledged_at,1,10)<=?",
                     {SqlValue(policy.id), SqlValue(policy.version), SqlValue(std::string(day))}));
  std::set<std::string, std::less<>> acknowledged;
  for (const RowMap& row : rows) {
    const std::string_view employee_id = TAVORO_TRY(row_str(row, "employee_id"));
    acknowledged.emplace(employee_id);
  }
  const std::vector<EmployeeWithState> people = TAVORO_TRY(all_employees_as_of(books, day));
  std::uint32_t outstanding = 0;
  for (const EmployeeWithState& person : people) {
    const DerivedState& state = person.state;
    // The count goes over people in service rather than subtracting acknowledgements from a
    // headcount, so one given by somebody who has since left cannot lower it.
    if (state.view.spell_start > day || state.view.status == EmployeeStatus::Exited) continue;
    if (!acknowledged.contains(person.employee.id)) ++outstanding;
  }
  return outstanding;
}

// None means that no compliance record answers this trigger, and the caller goes on to try
// policy_kind_of. The returned views point at literals and stay valid.
std::optional<std::string_view> record_kind_of(std::string_view key) {
  if (key == "wiba") return "wiba";
  if (key == "doshs") return "doshs_registration";
  return std::nullopt;
}

std::optional<std::string_view> policy_kind_of(std::string_view key) {
  if (key == "harassment") return "harassment";
  if (key == "disciplinary_code") return "disciplinary";
  return std::nullopt;
}

}  // namespace

core::Result<HrCompliance> hr_compliance(BooksContext& books, std::string_view day) {
  TAVORO_TRY(require_hr_permission(books, "hr.view"));
  HrCompliance compliance;
  compliance.headcount = TAVORO_TRY(headcount_on(books, day));
  const pack_ke::HrPack pack = TAVORO_TRY(effective_hr_pack(books));
  for (const pack_ke::HeadcountTrigger& trigger : pack.headcount_triggers) {
    // The minimum itself is enough: with a minimum of 20, 19 people are passed over and 20 are
    // not.
    if (compliance.headcount < trigger.minimum) continue;
    std::string text = trigger.text;
    if (const std::optional<std::string_view> kind = record_kind_of(trigger.key)) {
      // Cover must already have begun, so a record starting the day after does not settle the
      // duty.
      const bool held = TAVORO_TRY(compliance_cover_held(books, *kind, day, CoverStart::Required));
      if (held) continue;
    } else if (const std::optional<std::string_view> policy_kind = policy_kind_of(trigger.key)) {
      const std::optional<IssuedPolicy> policy =
          TAVORO_TRY(policy_in_force(books, *policy_kind, day));
      if (!policy) {
        // With no policy in force everyone counted still has one to acknowledge. The total runs
        // over duties, not people: 20 people lacking both policies, with both triggers reached,
        // give 40.
        compliance.outstanding_acknowledgements += compliance.headcount;
      } else {
        const std::uint32_t count = TAVORO_TRY(acknowledgements_outstanding(books, *policy, day));
        compliance.outstanding_acknowledgements += count;
        text += ": " + std::to_string(count) + " acknowledgements outstanding";
      }
    }
    // Added last, so that it follows any acknowledgement count.
    if (!trigger.verified) text += ". Check this default";
    compliance.prompts.push_back(HrReminder{.code = trigger.key,
                                            .employee_id = std::nullopt,
                                            .due_on = std::string(day),
                                            .text = std::move(text),
                                            .law = trigger.law});
  }
  return compliance;
}

core::Json hr_compliance_json(const HrCompliance& compliance) {
  core::Json out = core::Json::object();
  out["headcount"] = compliance.headcount;
  out["prompts"] = hr_reminders_json(compliance.prompts);
  out["outstandingAcknowledgements"] = compliance.outstanding_acknowledgements;
  return out;
}

}  // namespace tavoro::db
