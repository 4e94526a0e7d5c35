// Tests only: a tax working's input built line by line. Entries need not
// balance: a working reads only the tagged accounts' lines.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/account_type.hpp"
#include "core/tax_working.hpp"

namespace tavoro::core::test_support {

inline TaxWorkingInput working_input(std::string_view to,
                                     std::optional<std::string> from = std::nullopt) {
  TaxWorkingInput input;
  input.period = Period{std::move(from), std::string(to)};
  return input;
}

inline void add_account(TaxWorkingInput& input, std::string_view id, AccountType type,
                        std::optional<std::string> tax_tag = std::nullopt) {
  input.accounts.push_back({std::string(id), type, std::move(tax_tag)});
}

// One entry of one line; debit positive.
inline void post(TaxWorkingInput& input, std::string_view date, std::string_view account_id,
                 Amount amount) {
  input.entries.push_back(
      {std::nullopt, std::string(date), std::nullopt, {{std::string(account_id), amount}}});
}

inline std::vector<std::string> line_labels(const TaxWorkingResult& result) {
  std::vector<std::string> labels;
  for (const WorkingLine& line : result.lines) labels.push_back(line.label);
  return labels;
}

}  // namespace tavoro::core::test_support
