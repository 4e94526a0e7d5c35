/*
 * Gathers the meta and audit log binding tables into one static array and returns a view of it.
 */
#include "db/base/audit_log_command.hpp"
#include "db/base/meta_commands.hpp"
#include "db/base/method_binding.hpp"

namespace tavoro::db {

std::span<const BindingTable> base_bindings() {
  static const BindingTable kTables[] = {meta_bindings(), audit_log_bindings()};
  return kTables;
}

}  // namespace tavoro::db
