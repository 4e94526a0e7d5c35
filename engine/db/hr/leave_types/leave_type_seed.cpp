// Seeding the pack's leave types. Ids are derived from the pack keys, so two
// devices that seed the same pack converge, and a type the business has edited
// is never touched again (insert-or-ignore).
#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "db/base/audit.hpp"
#include "db/hr/leave_types/leave_type_row.hpp"
#include "db/hr/leave_types/leave_types.hpp"
#include "db/hr_links/effective_pack.hpp"

namespace tavoro::db {
namespace {

const AuditAction kAuditHrLeaveTypesSeeded{"hr.leave_types.seeded", kAuditOpen};

// The document kinds whose requests go to the requester's manager once leave
// is first switched on, unless the book already routes them.
constexpr std::string_view kDefaultPolicyKinds[] = {"leave_request", "overtime"};

core::Status insert_default_policies(BooksContext& books) {
  for (const std::string_view kind : kDefaultPolicyKinds) {
    TAVORO_TRY(sql_execute(
        books.connection,
        "INSERT OR IGNORE INTO approval_policies(id,doc_kind,min_amount,branch_id,steps,"
        "allow_self,active) SELECT ?,?,0,NULL,'[{\"kind\":\"manager\"}]',1,1 WHERE NOT EXISTS "
        "(SELECT 1 FROM approval_policies WHERE doc_kind=?)",
        {SqlValue("hr-default:" + std::string(kind)), SqlValue(std::string(kind)),
         SqlValue(std::string(kind))}));
  }
  return {};
}

core::Status insert_seed(BooksContext& books, const pack_ke::LeaveTypeSeed& seed) {
  LeaveTypeInput row{.id = pack_leave_type_id(seed.pack_key),
                     .pack_key = seed.pack_key,
                     .name = seed.name,
                     .unit = std::string(pack_ke::leave_unit_word(seed.unit)),
                     .entitlement_milli = seed.entitlement_milli,
                     .accrual = std::string(pack_ke::leave_accrual_word(seed.accrual)),
                     .eligible_after_months = seed.eligible_after_months,
                     .carry_over_max_milli = seed.carry_over_max_milli,
                     .expiry_months = seed.expiry_months,
                     .requires_document = seed.requires_document,
                     .min_notice_days = seed.min_notice_days,
                     .statutory_min_milli = seed.statutory_min_milli,
                     .health_class = seed.health_class,
                     .pauses_accrual = seed.pauses_accrual};
  for (const pack_ke::PackPayTier& tier : seed.pay_tiers) {
    row.pay_tiers.push_back({.days_milli = tier.days_milli, .pay_bps = tier.pay_bps});
  }
  return put_leave_type_row(books, row, LeaveTypeRowConflict::Keep);
}

}  // namespace

core::Status seed_pack_leave_types(BooksContext& books) {
  const SqlValue count =
      TAVORO_TRY(query_scalar(books.connection, "SELECT count(*) FROM leave_types"));
  const pack_ke::HrPack pack = TAVORO_TRY(effective_hr_pack(books));
  const auto* rows = std::get_if<std::int64_t>(&count);
  if (rows != nullptr && *rows == 0 && !pack.leave_types.empty()) {
    TAVORO_TRY(insert_default_policies(books));
  }
  for (const pack_ke::LeaveTypeSeed& seed : pack.leave_types) TAVORO_TRY(insert_seed(books, seed));
  return {};
}

core::Status write_seed_leave_types(BooksContext& books) {
  TAVORO_TRY(seed_pack_leave_types(books));
  return write_audit_log(books, kAuditHrLeaveTypesSeeded, core::Json::object());
}

}  // namespace tavoro::db
