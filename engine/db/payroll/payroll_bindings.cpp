#include "db/payroll/payroll.hpp"
#include "db/payroll/payroll_commands.hpp"

namespace tavoro::db {

std::span<const BindingTable> payroll_bindings() {
  static const BindingTable kTables[] = {
      // The employees with their pay records, as of the books' date.
      payroll_employee_bindings(),
      // The pay item catalogue and the save of a definition.
      payroll_pay_item_bindings(),
      // The book's payroll settings.
      payroll_settings_bindings(),
  };
  return kTables;
}

}  // namespace tavoro::db
