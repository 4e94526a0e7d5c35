#include "db/bank/bank.hpp"
#include "db/bank/lines/line_commands.hpp"
#include "db/bank/statements/import_statement.hpp"
#include "db/bank/statements/statement_store.hpp"

namespace tavoro::db {

std::span<const BindingTable> bank_bindings() {
  static const BindingTable kTables[] = {
      // Statements and their lines.
      statement_bindings(),
      statement_import_bindings(),
      statement_line_bindings(),
  };
  return kTables;
}

}  // namespace tavoro::db
