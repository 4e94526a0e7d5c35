// A monthly summary's rows as lines of text for the tests to compare:
// "2025-01 Rent 300000 out", with "-" for a row whose direction the sheet left open.
#pragma once

#include <string>
#include <vector>

#include "importers/switch/switch_file.hpp"

namespace tavoro::importers {

inline std::vector<std::string> summary_lines(const MonthlySummary& summary) {
  std::vector<std::string> out;
  for (const MonthlySummaryRow& row : summary.rows) {
    out.push_back(row.month + " " + row.category + " " + std::to_string(row.amount) + " " +
                  row.direction.value_or("-"));
  }
  return out;
}

}  // namespace tavoro::importers
