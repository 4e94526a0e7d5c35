// The drivers of every domain in the order they run on one book (a later
// driver may use what an earlier one made), those of a new book, the write
// methods declared to change no synced record, and the methods not yet driven.
#pragma once

#include <vector>

#include "db/sync_ops/testing/write_drivers/ai_change_drivers.hpp"
#include "db/sync_ops/testing/write_drivers/ai_drivers.hpp"
#include "db/sync_ops/testing/write_drivers/ai_plan_drivers.hpp"
#include "db/sync_ops/testing/write_drivers/approvals_budgets_drivers.hpp"
#include "db/sync_ops/testing/write_drivers/assets_drivers.hpp"
#include "db/sync_ops/testing/write_drivers/attendance_drivers.hpp"
#include "db/sync_ops/testing/write_drivers/bank_drivers.hpp"
#include "db/sync_ops/testing/write_drivers/books_drivers.hpp"
#include "db/sync_ops/testing/write_drivers/csv_import_drivers.hpp"
#include "db/sync_ops/testing/write_drivers/etims_doc_drivers.hpp"
#include "db/sync_ops/testing/write_drivers/etims_purchase_drivers.hpp"
#include "db/sync_ops/testing/write_drivers/exit_dues_drivers.hpp"
#include "db/sync_ops/testing/write_drivers/extension_drivers.hpp"
#include "db/sync_ops/testing/write_drivers/group_drivers.hpp"
#include "db/sync_ops/testing/write_drivers/hr_drivers.hpp"
#include "db/sync_ops/testing/write_drivers/hr_records_drivers.hpp"
#include "db/sync_ops/testing/write_drivers/hr_settings_drivers.hpp"
#include "db/sync_ops/testing/write_drivers/late_drivers.hpp"
#include "db/sync_ops/testing/write_drivers/leave_time_drivers.hpp"
#include "db/sync_ops/testing/write_drivers/local_writes.hpp"
#include "db/sync_ops/testing/write_drivers/more_drivers.hpp"
#include "db/sync_ops/testing/write_drivers/new_book_drivers.hpp"
#include "db/sync_ops/testing/write_drivers/not_yet_driven.hpp"
#include "db/sync_ops/testing/write_drivers/payables_bank_drivers.hpp"
#include "db/sync_ops/testing/write_drivers/payroll_drivers.hpp"
#include "db/sync_ops/testing/write_drivers/payroll_settle_drivers.hpp"
#include "db/sync_ops/testing/write_drivers/people_drivers.hpp"
#include "db/sync_ops/testing/write_drivers/purchases_drivers.hpp"
#include "db/sync_ops/testing/write_drivers/reconciliation_drivers.hpp"
#include "db/sync_ops/testing/write_drivers/recruitment_drivers.hpp"
#include "db/sync_ops/testing/write_drivers/request_stock_drivers.hpp"
#include "db/sync_ops/testing/write_drivers/requests_drivers.hpp"
#include "db/sync_ops/testing/write_drivers/review_sign_drivers.hpp"
#include "db/sync_ops/testing/write_drivers/safety_training_drivers.hpp"
#include "db/sync_ops/testing/write_drivers/sales_drivers.hpp"
#include "db/sync_ops/testing/write_drivers/self_service_drivers.hpp"
#include "db/sync_ops/testing/write_drivers/shift_swap_drivers.hpp"
#include "db/sync_ops/testing/write_drivers/shop_block_drivers.hpp"
#include "db/sync_ops/testing/write_drivers/spend_block_drivers.hpp"
#include "db/sync_ops/testing/write_drivers/stock_drivers.hpp"
#include "db/sync_ops/testing/write_drivers/stock_return_drivers.hpp"
#include "db/sync_ops/testing/write_drivers/switching_drivers.hpp"
#include "db/sync_ops/testing/write_drivers/till_drivers.hpp"
#include "db/sync_ops/testing/write_drivers/till_settle_drivers.hpp"

namespace tavoro::db::test_support {

// Hands out one shared list, built by calling the domains' functions in the order named below.
// That order is a rule: a driver finds what it needs in the book by a kept label or by a query, so
// whatever made it must come earlier. For example, books_drivers opens the list because its
// setupCompany and createAccount come before the account_id lookups that bank_drivers and
// assets_drivers make, and books_closing_drivers ends it because its lock date would refuse later
// postings dated in January 2024.
inline const std::vector<WriteDriver>& all_write_drivers() {
  // A static local is initialised on the first call, once even if several threads arrive together,
  // and lives until the program ends, so the returned reference stays valid. The list is const and
  // shared by its callers; ids and kept results belong to the DrivenBook handed to a driver when
  // it runs, which lets the same list serve more than one book.
  static const std::vector<WriteDriver> kDrivers = [] {
    std::vector<WriteDriver> all;
    // Including a domain's header does not add its drivers; its function has to be named in this
    // list. Place a new one after the domains whose labels or rows it reads, such as
    // assets_drivers, which asks for "amina" and "store" without keeping either itself. The loop
    // deduces one function pointer type for the whole braced list, so a function that takes a
    // parameter or returns another type fails to compile here.
    for (auto domain : {books_drivers,
                        sales_drivers,
                        purchases_drivers,
                        stock_drivers,
                        hr_drivers,
                        payroll_drivers,
                        hr_records_drivers,
                        bank_drivers,
                        assets_drivers,
                        ai_drivers,
                        attendance_drivers,
                        recruitment_drivers,
                        training_drivers,
                        safety_drivers,
                        performance_drivers,
                        hr_case_drivers,
                        requests_drivers,
                        budgets_drivers,
                        more_drivers,
                        self_service_drivers,
                        till_drivers,
                        extension_drivers,
                        late_drivers,
                        approvals_drivers,
                        payroll_settle_drivers,
                        reconciliation_drivers,
                        shift_swap_drivers,
                        request_stock_drivers,
                        csv_import_drivers,
                        shop_block_drivers,
                        group_drivers,
                        hr_settings_drivers,
                        switching_drivers,
                        etims_doc_drivers,
                        ai_change_drivers,
                        etims_purchase_drivers,
                        ai_plan_drivers,
                        review_sign_drivers,
                        leave_time_drivers,
                        stock_return_drivers,
                        payables_bank_drivers,
                        till_settle_drivers,
                        spend_block_drivers,
                        exit_dues_drivers,
                        books_closing_drivers}) {
      // The vector returned by domain() is a temporary that lasts for the whole inner loop, so its
      // drivers can be moved out instead of copied. The reference has to be non-const, since
      // moving from a const driver would fall back to a copy. Appending keeps the order within a
      // domain as well as between domains, which matters because createAsset must still precede
      // disposeAsset. Nothing is sorted or checked for duplicates.
      for (WriteDriver& driver : domain()) all.push_back(std::move(driver));
    }
    // The finished vector is moved or built in place in kDrivers, so returning it by value copies
    // no drivers.
    return all;
  }();
  return kDrivers;
}

}  // namespace tavoro::db::test_support
