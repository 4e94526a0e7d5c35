// The chart a recorded pay run posts to: one account for each payroll role,
// numbered from 2400, as the tests and benchmarks that record runs need it.
#pragma once

#include <string>
#include <tuple>
#include <vector>

namespace tavoro::db::test_support {

// The INSERT statements of the role accounts; with the M-PESA account when the
// book pays by mobile money too.
inline std::vector<std::string> payroll_role_account_inserts(bool with_mobile_money) {
  std::vector<std::tuple<const char*, const char*, const char*, const char*>> roles = {
      {"a-sal", "Gross salaries", "salaries", "expense"},
      {"a-emp", "Employer statutory", "employerStatutoryCosts", "expense"},
      {"a-loan", "Staff advances", "staffLoans", "asset"},
      {"a-net", "Net salaries", "netSalariesPayable", "liability"},
      {"a-paye", "PAYE", "payePayable", "liability"},
      {"a-nssf", "NSSF", "nssfPayable", "liability"},
      {"a-shif", "SHIF", "shifPayable", "liability"},
      {"a-ahl", "Housing levy", "housingLevyPayable", "liability"},
      {"a-nita", "NITA", "nitaPayable", "liability"},
      {"a-vol", "Voluntary", "voluntaryDeductionsPayable", "liability"}};
  if (with_mobile_money) roles.emplace_back("a-mpesa", "M-PESA", "mobileMoney", "asset");
  std::vector<std::string> inserts;
  int code = 2400;
  for (const auto& [id, name, role, type] : roles) {
    inserts.push_back(std::string("INSERT INTO accounts(id,code,name,type,role) VALUES('") + id +
                      "','" + std::to_string(code++) + "','" + name + "','" + type + "','" + role +
                      "')");
  }
  return inserts;
}

}  // namespace tavoro::db::test_support
