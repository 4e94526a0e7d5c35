#include "db/hr/policies/my_policies.hpp"

#include <tuple>
#include <utility>

#include "core/result.hpp"
#include "db/hr_links/settings.hpp"

namespace tavoro::db {
namespace {

constexpr std::string_view kPrivacyNoticeKind = "privacy_notice";

// Later issue date first, then higher version; a full tie goes to the later in
// the list, so `candidate` wins ties.
bool outranks_or_ties(const HrPolicy& candidate, const HrPolicy& best) {
  return std::tie(*candidate.issued_on, candidate.input.version) >=
         std::tie(*best.issued_on, best.input.version);
}

const HrPolicy* chosen_notice(const std::vector<HrPolicy>& current,
                              const std::optional<std::string>& setting) {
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

core::Result<std::vector<HrPolicy>> employee_policies(BooksContext& books,
                                                      std::string_view employee_id) {
  std::vector<HrPolicy> policies = TAVORO_TRY(current_policies(books));
  for (HrPolicy& policy : policies) {
    policy.acknowledged_at = TAVORO_TRY(policy_acknowledged_at(books, policy, employee_id));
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
  notice.acknowledged_at = TAVORO_TRY(policy_acknowledged_at(books, notice, employee_id));
  return notice;
}

}  // namespace tavoro::db
