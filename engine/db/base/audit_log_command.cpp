// auditLog: the optional query record (input check, then its members), then one
// page of the audit log.
#include "db/base/audit_log_command.hpp"

#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "db/base/audit.hpp"
#include "db/base/method_binding.hpp"
#include "db/base/query_records.hpp"

namespace tavoro::db {

static core::Result<core::Json> audit_log_command(BooksContext& books, std::string_view,
                                                  std::span<const core::Json> args) {
  const core::Json& argument = argument_at(args, 0);
  AuditLogQuery query{};
  if (!argument.is_null()) query = TAVORO_TRY(core::read_checked_record<AuditLogQuery>(argument));
  return audit_log_page(books, query);
}

BindingTable audit_log_bindings() {
  static constexpr MethodBinding kBindings[] = {
      {"auditLog", audit_log_command},
  };
  return kBindings;
}

}  // namespace tavoro::db
