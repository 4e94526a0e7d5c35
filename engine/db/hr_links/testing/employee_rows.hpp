// An employee row put straight into a book, for tests of the documents that
// name a person before the HR records that make one are in play.
#pragma once

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "db/base/store.hpp"

namespace tavoro::db::test_support {

// A whole record, as HR reads it, of a monthly employee paid in cash from 2 January 2023.
inline void insert_employee_row(Connection& db, std::string_view id, std::string_view name) {
  const core::Json data = {{"dims", core::Json::object()},
                           {"id", std::string(id)},
                           {"name", std::string(name)},
                           {"surname", nullptr},
                           {"otherNames", nullptr},
                           {"kraPin", nullptr},
                           {"identityNumber", nullptr},
                           {"nssfNumber", nullptr},
                           {"shaNumber", nullptr},
                           {"phone", nullptr},
                           {"email", nullptr},
                           {"paymentMethod", {{"kind", "cash"}}},
                           {"employmentType", "permanent"},
                           {"frequency", "monthly"},
                           {"startDate", "2023-01-02"},
                           {"endDate", nullptr},
                           {"jobTitle", nullptr},
                           {"resident", true},
                           {"disabilityExemption", false},
                           {"disabilityExpiry", nullptr},
                           {"basicPay", 0},
                           {"recurringItems", core::Json::array()},
                           {"customFields", core::Json::object()},
                           {"active", true}};
  const auto done =
      sql_execute(db, "INSERT INTO employees(id,data_json,created_at,updated_at) VALUES(?,?,?,?)",
                  {SqlValue(std::string(id)), SqlValue(data.dump()),
                   SqlValue(std::string("2024-01-01T00:00:00Z")),
                   SqlValue(std::string("2024-01-01T00:00:00Z"))});
  ASSERT_TRUE(done) << done.error().message;
}

}  // namespace tavoro::db::test_support
