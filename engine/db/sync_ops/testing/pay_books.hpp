// The books a leaver's pay is decided on across devices, set up on the seed
// device before it shares them: the company `setup` describes, the roles pay
// posts to, and the modules of pay, HR, leave, final dues and approvals (with
// `more` besides).
#pragma once

#include <initializer_list>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/json.hpp"
#include "db/base/store.hpp"
#include "db/payroll/testing/role_accounts.hpp"
#include "db/sync/testing/sync_device.hpp"

namespace tavoro::db::test_support {

// Empty when set up; else what failed.
inline std::string open_pay_books(SyncDevice& seed, const core::Json& setup,
                                  std::initializer_list<const char*> more = {}) {
  if (!seed.must("setupCompany", {setup})) return seed.failure();
  for (const std::string& insert : payroll_role_account_inserts(true)) {
    if (!sql_execute(seed.books().connection, insert)) return "role accounts";
  }
  std::vector<const char*> modules = {"hr", "leave", "payroll", "final_dues", "approvals"};
  modules.insert(modules.end(), more);
  for (const char* module : modules) {
    if (!seed.must("setModuleEnabled", {module, true})) return seed.failure();
  }
  return {};
}

}  // namespace tavoro::db::test_support
