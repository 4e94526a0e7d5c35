// A switch from older books brings a customer across.
#pragma once

#include <vector>

#include "db/sync_ops/testing/write_drivers/driven_book.hpp"

namespace tavoro::db::test_support {

// Drives a single import that carries one customer and leaves every other list empty, so it needs
// nothing prepared in the book. The balances are dated 2024-01-31, the day before the switch on
// 2024-02-01.
inline std::vector<WriteDriver> switching_drivers() {
  using core::Json;
  using Args = std::vector<Json>;
  return {
      {"importSwitch",
       [](DrivenBook&) -> Args {
         return {{{"system", "quickbooks"},
                  {"switchDate", "2024-02-01"},
                  {"balancesDate", "2024-01-31"},
                  {"balances", Json::array()},
                  {"contacts", Json::array({{{"side", "customer"}, {"name", "Kamau Traders"}}})},
                  {"invoices", Json::array()},
                  {"bills", Json::array()},
                  {"history", Json::array()}}};
       }},
  };
}

}  // namespace tavoro::db::test_support
