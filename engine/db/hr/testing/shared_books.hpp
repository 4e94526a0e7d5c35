// Books on a file that two connections or two processes share, set up as the
// HR races start from: the company, the modules switched on, and people
// stored with their logins.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "db/base/store.hpp"
#include "db/entry/entry.hpp"
#include "db/entry/testing/dispatch_fixture.hpp"
#include "db/payroll/testing/payroll_fixture.hpp"

namespace tavoro::db::test_support {

// A Kenyan company on the book with the modules switched on, as each racing
// test starts from.
inline void set_up_shared_book(BooksContext& books,
                               std::initializer_list<std::string_view> modules) {
  const auto company = dispatch(books, "setupCompany", json_args(kPayrollSetup));
  ASSERT_TRUE(company) << company.error().message;
  for (const std::string_view module : modules) {
    ASSERT_TRUE(sql_execute(books.connection,
                            "INSERT OR REPLACE INTO modules(id,enabled,changed_at) VALUES(?,1,?)",
                            {std::string(module), std::string(kFixedNow)}));
  }
}

// The employee `id` stored as given, linked to the login `user_id`.
inline void insert_linked_employee(BooksContext& books, std::string_view id,
                                   const EmployeeInput& record, std::string_view user_id) {
  ASSERT_TRUE(sql_execute(
      books.connection,
      "INSERT INTO employees(id,data_json,user_id,created_at,updated_at) VALUES(?,?,?,?,?)",
      {std::string(id), employee_input_to_json(record).dump(), std::string(user_id),
       std::string(kFixedNow), std::string(kFixedNow)}));
}

// The employee's own request for study leave over the days, warnings noted.
inline core::Json study_leave(std::string_view start, std::string_view end) {
  return core::Json{{"typeId", "study"},
                    {"startDate", start},
                    {"endDate", end},
                    {"halfStart", false},
                    {"halfEnd", false},
                    {"reason", "Exams"},
                    {"attachmentId", nullptr},
                    {"expectedReturnDate", nullptr},
                    {"overrideNote", "Agreed with the team"}};
}

// Leave that waits for a manager's approval, the leave types of `types_sql`
// stored, and Wanjiru linked to the login m-1.
inline void set_up_leave_book(BooksContext& books, std::string_view types_sql) {
  set_up_shared_book(books, {"hr", "approvals", "leave"});
  const auto seeded = dispatch(books, "seedLeaveTypes", std::vector<core::Json>{});
  ASSERT_TRUE(seeded) << seeded.error().message;
  ASSERT_TRUE(sql_execute_batch(
      books.connection,
      std::string(types_sql) +
          ";UPDATE approval_policies SET steps='[{\"kind\":\"role\",\"id\":\"Manager\"}]'"));
  insert_linked_employee(books, "e-1", pay_record("Wanjiru", 3'000'000, "2023-01-01"), "m-1");
}

}  // namespace tavoro::db::test_support
