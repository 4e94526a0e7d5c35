/*
 * Works out which policies staff are asked to read now and joins them to one employee's
 * acknowledgements. Both employee queries start from current_policies, which filters the full HR
 * list, and then look in hr_policy_acks by policy, version and employee, so an acknowledgement
 * counts for that version alone. The privacy notice is picked from the same filtered list, so a
 * draft, archived or superseded notice is not shown even when the HR settings name it.
 */
#include "db/hr/policies/my_policies.hpp"

#include <set>
#include <tuple>
#include <utility>

#include "core/result.hpp"
#include "db/base/store.hpp"
#include "db/hr_links/settings.hpp"

namespace tavoro::db {
namespace {

constexpr std::string_view kPrivacyNoticeKind = "privacy_notice";

// Later issue date first, then higher version; a full tie goes to the later in
// the list, so `candidate` wins ties.
bool outranks_or_ties(const HrPolicy& candidate, const HrPolicy& best) {
  // Both policies must have an issue date, as the optionals are dereferenced unchecked; lists from
  // current_policies meet this. Dates compare as text with the year first, so 2024-04-01 at
  // version 1 beats 2024-03-01 at version 5.
  return std::tie(*candidate.issued_on, candidate.input.version) >=
         std::tie(*best.issued_on, best.input.version);
}

// The result points into `current`, so it holds only while that vector does; null means there is
// no notice.
const HrPolicy* chosen_notice(const std::vector<HrPolicy>& current,
                              const std::optional<std::string>& setting) {
  // A named policy that is no longer in the list, such as one since archived, falls through to the
  // search by kind.
  if (setting) {
    for (const HrPolicy& policy : current) {
      if (policy.id == *setting) return &policy;
    }
  }
  const HrPolicy* best = nullptr;
  for (const HrPolicy& policy : current) {
    if (policy.input.kind != kPrivacyNoticeKind) continue;
    if (best == nullptr || outranks_or_ties(policy, *best)) best = &policy;
  }
  return best;
}

}  // namespace

core::Result<std::vector<HrPolicy>> current_policies(BooksContext& books) {
  std::vector<HrPolicy> all = TAVORO_TRY(list_hr_policies(books));
  // A draft of a new version leaves the old one current until it is issued.
  std::set<std::string, std::less<>> superseded;
  // This pass has to finish before the next one, which moves rows out of `all`. An archived
  // successor still counts here, so archiving an issued version 2 does not bring version 1 back.
  for (const HrPolicy& policy : all) {
    if (policy.issued_on && policy.input.supersedes_id)
      superseded.insert(*policy.input.supersedes_id);
  }
  std::vector<HrPolicy> current;
  for (HrPolicy& policy : all) {
    if (policy.issued_on && !policy.archived && !superseded.contains(policy.id)) {
      current.push_back(std::move(policy));
    }
  }
  return current;
}

core::Result<std::optional<std::string>> policy_acknowledged_at(BooksContext& books,
                                                                std::string_view policy_id,
                                                                std::uint32_t version,
                                                                std::string_view employee_id) {
  const std::optional<RowMap> row = TAVORO_TRY(query_first_row(
      books.connection,
      "SELECT acknowledged_at FROM hr_policy_acks WHERE policy_id=? AND version=? AND "
      "employee_id=?",
      {SqlValue(std::string(policy_id)), SqlValue(static_cast<std::int64_t>(version)),
       SqlValue(std::string(employee_id))}));
  if (!row) return std::optional<std::string>{};
  return row_text(*row, "acknowledged_at");
}

core::Result<std::vector<HrPolicy>> employee_policies(BooksContext& books,
                                                      std::string_view employee_id) {
  std::vector<HrPolicy> policies = TAVORO_TRY(current_policies(books));
  for (HrPolicy& policy : policies) {
    policy.acknowledged_at =
        TAVORO_TRY(policy_acknowledged_at(books, policy.id, policy.input.version, employee_id));
  }
  return policies;
}

core::Result<std::optional<HrPolicy>> employee_privacy_notice(BooksContext& books,
                                                              std::string_view employee_id) {
  const HrSettings settings = TAVORO_TRY(load_hr_settings(books));
  const std::vector<HrPolicy> current = TAVORO_TRY(current_policies(books));
  const HrPolicy* chosen = chosen_notice(current, settings.privacy_notice_policy_id);
  if (chosen == nullptr) return std::optional<HrPolicy>{};
  HrPolicy notice = *chosen;
  notice.acknowledged_at =
      TAVORO_TRY(policy_acknowledged_at(books, notice.id, notice.input.version, employee_id));
  return notice;
}

}  // namespace tavoro::db
