// The till's session state: the switched-in cashier as audit rows name it, and
// the wrong-PIN records written again after a rolled-back write.
#include "db/pos/pos_session.hpp"

#include <nlohmann/json.hpp>
#include <utility>

#include "core/result.hpp"
#include "db/base/audit.hpp"
#include "db/base/store.hpp"

namespace tavoro::db {

// Written in two places: by the PIN check inside a write, and by outermost_write_ended after that
// write rolled back.
const AuditAction kAuditPosPinLocked{"pos.pin_locked", kAuditOpen};

PosSession::PosSession() = default;
PosSession::~PosSession() = default;

// Both stores are emptied before the rollback test, so records of a committed write cannot be
// replayed by a later rollback.
void PosSession::outermost_write_ended(BooksContext& books, bool rolled_back) {
  const auto guards = std::exchange(pin_guard_records, {});
  const auto details = std::exchange(pin_lock_details, {});
  if (!rolled_back) return;
  // The map holds one value per scope, so a scope that went from 4 to 5 failures in the write is
  // saved once, as 5.
  for (const auto& [scope, value] : guards) (void)save_pin_guard(books, scope, value);
  for (const core::Json& detail : details) (void)write_audit_log(books, kAuditPosPinLocked, detail);
}

// A cashier with staff id s7 gives the actor id "till:s7". No cashier, or one with an empty staff
// id, gives none.
std::optional<AuditCoActor> PosSession::audit_co_actor() const {
  if (!till_cashier || till_cashier->staff_id.empty()) return std::nullopt;
  return AuditCoActor{.detail_key = "cashier",
                      .id = till_cashier->staff_id,
                      .name = till_cashier->name,
                      .actor_id = "till:" + till_cashier->staff_id};
}

void set_till_cashier(BooksContext& books, std::optional<TillCashier> cashier) {
  books.state<PosSession>().till_cashier = std::move(cashier);
}

// The count is stored as given and not added to, so replaying the same value leaves the row
// unchanged.
core::Status save_pin_guard(BooksContext& books, std::string_view scope,
                            const PinGuardValue& value) {
  TAVORO_TRY(sql_execute(books.connection,
                         "INSERT INTO pos_pin_guard(scope,failures,locked_until) VALUES(?,?,?) "
                         "ON CONFLICT(scope) DO UPDATE SET failures=excluded.failures,"
                         "locked_until=excluded.locked_until",
                         {std::string(scope), static_cast<std::int64_t>(value.failures),
                          sql_optional_text(value.locked_until)}));
  return {};
}

}  // namespace tavoro::db
