// auditLog: the optional query record (input check, then its members), then one
// page of the audit log.
#include "db/groups/audit_log_command.hpp"

#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "db/audit.hpp"
#include "db/command_group.hpp"
#include "db/query_records.hpp"

namespace tavoro::db {

core::Result<core::Json> audit_log_command(BooksContext& books, std::string_view,
                                           std::span<const core::Json> args) {
  const core::Json& argument = argument_at(args, 0);
  AuditLogQuery query{};
  if (!argument.is_null()) query = TAVORO_TRY(read_checked_record<AuditLogQuery>(argument));
  return audit_log_page(books, query);
}

}  // namespace tavoro::db
