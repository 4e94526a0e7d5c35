// The till's session state on an open book: the cashier switched in, and the
// wrong-PIN records of the open write, which must outlive its rollback.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/base/audit_action.hpp"
#include "db/base/books_context.hpp"
#include "db/base/domain_states.hpp"

namespace tavoro::db {

// A staff PIN locked after too many wrong tries, kept though the write that
// tried it rolls back.
extern const AuditAction kAuditPosPinLocked;

enum class TillRole { Cashier, Manager };

// The cashier switched in on this till.
struct TillCashier {
  std::string staff_id;
  std::string name;
  TillRole role = TillRole::Cashier;
};

// A wrong-PIN counter of one guard scope as last written inside the open write.
struct PinGuardValue {
  std::uint32_t failures = 0;
  std::optional<std::string> locked_until;  // RFC 3339

  bool operator==(const PinGuardValue&) const = default;
};

struct PosSession final : DomainStateHooks {
  PosSession();
  ~PosSession() override;

  // Audit rows name a cashier with a staff id beside the session actor.
  std::optional<TillCashier> till_cashier;

  // Set while the till writes the credit note of a return it approved.
  bool till_return = false;

  // Written inside the open write by the till PIN check, and written again
  // after the write rolls back. Latest value per scope.
  std::map<std::string, PinGuardValue> pin_guard_records;
  // Details of the pos.pin_locked audit rows written inside the open write.
  std::vector<core::Json> pin_lock_details;

  // The records are dropped when the outermost write ends; after a rollback
  // the guard rows, then the lock events, are written again.
  void outermost_write_ended(BooksContext& books, bool rolled_back) override;
  std::optional<AuditCoActor> audit_co_actor() const override;
};

// Switches a cashier in on this till, or none.
void set_till_cashier(BooksContext& books, std::optional<TillCashier> cashier);

// Upserts one wrong-PIN guard row.
core::Status save_pin_guard(BooksContext& books, std::string_view scope,
                            const PinGuardValue& value);

}  // namespace tavoro::db
