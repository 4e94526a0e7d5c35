/*
 * Joins the record tables that the domains declare into one list. The list is built on the first
 * call and then kept, so later calls only return a view of it.
 */
#include "db/entry/record_member_tables.hpp"

#include <vector>

#include "db/ai/ai_record_members.hpp"
#include "db/approvals/approvals_record_members.hpp"
#include "db/assets/assets_record_members.hpp"
#include "db/bank/bank_record_members.hpp"
#include "db/books/books_record_members.hpp"
#include "db/budgets/budgets_record_members.hpp"
#include "db/hr/hr_record_members.hpp"
#include "db/payroll/payroll_record_members.hpp"
#include "db/purchases/purchases_record_members.hpp"
#include "db/requests/requests_record_members.hpp"
#include "db/sales/sales_record_members.hpp"
#include "db/stock/stock_record_members.hpp"
#include "db/tax/tax_record_members.hpp"

namespace tavoro::db {

std::span<const RecordMembers> declared_record_members() {
  // A function-local static is initialised once, even when several threads make the first call
  // together.
  static const std::vector<RecordMembers> kKinds = [] {
    std::vector<RecordMembers> kinds;
    for (const std::span<const RecordMembers> domain :
         {base_record_members(), approvals_record_members(), books_record_members(),
          bank_record_members(), sales_record_members(), stock_record_members(),
          tax_record_members(), purchases_record_members(), payroll_record_members(),
          hr_record_members(), assets_record_members(), budgets_record_members(),
          requests_record_members(), ai_record_members()}) {
      // Rows are appended in the order of the braces above; nothing here sorts them or drops a
      // kind declared twice.
      kinds.insert(kinds.end(), domain.begin(), domain.end());
    }
    return kinds;
  }();
  // The view stays valid for callers because the vector is constant and static.
  return kKinds;
}

}  // namespace tavoro::db
