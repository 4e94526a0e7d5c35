// A staff request for stock as the engine takes it: one line of the item,
// issued to the employee, its cost left to the stock ledger.
#pragma once

#include <nlohmann/json.hpp>
#include <string_view>

#include "core/json.hpp"

namespace tavoro::db::test_support {

inline core::Json stock_request_input(std::string_view employee, std::string_view item,
                                      core::Json quantity) {
  return {{"kind", "stock"},
          {"employeeId", employee},
          {"lines",
           {{{"itemId", item},
             {"description", "Issued to staff"},
             {"quantity", std::move(quantity)},
             {"estimatedCost", 0}}}},
          {"amount", 0}};
}

}  // namespace tavoro::db::test_support
