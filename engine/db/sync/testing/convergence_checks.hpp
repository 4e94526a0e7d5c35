// What a converged space holds, checked on every device of a run: the same
// synced rows, a chain that verifies, nothing left to send, every entry of a
// lost claim undone once, no invoice number used twice. Each check answers the
// first thing that breaks it, or empty, so tests and benchmarks can share them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "db/sync/testing/convergence_run.hpp"

namespace tavoro::db::test_support {

// The first difference between two dumps, line by line.
inline std::string first_difference(const std::string& left, const std::string& right) {
  std::size_t at = 0;
  while (at < left.size() && at < right.size() && left[at] == right[at]) ++at;
  const std::size_t from = left.rfind('\n', at == 0 ? 0 : at - 1);
  const std::size_t start = from == std::string::npos ? 0 : from + 1;
  const auto line = [start](const std::string& text) {
    const std::size_t end = text.find('\n', start);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
  };
  return "\n  " + line(left) + "\n  " + line(right);
}

inline std::string rows_or_empty(Connection& connection, std::string_view sql) {
  const auto rows = query_all_rows(connection, sql);
  if (!rows) return "cannot read: " + std::string(sql);
  std::string text;
  for (const RowMap& row : *rows) {
    for (const auto& [name, value] : row) {
      text += name + "=";
      if (const auto* word = std::get_if<std::string>(&value)) text += *word;
      if (const auto* number = std::get_if<std::int64_t>(&value)) text += std::to_string(*number);
      text += " ";
    }
    text += "; ";
  }
  return text;
}

// Every cell of the rows in order, "; " between them: a number or text as
// it is, null as "-".
inline std::string cells_text(Connection& connection, const std::string& sql) {
  const auto rows = query_all_rows(connection, sql);
  if (!rows) return "cannot read";
  std::string out;
  for (const RowMap& row : *rows) {
    for (const auto& [column, value] : row) {
      if (!out.empty()) out += "; ";
      if (const auto* number = std::get_if<std::int64_t>(&value)) {
        out += std::to_string(*number);
      } else if (const auto* words = std::get_if<std::string>(&value)) {
        out += *words;
      } else {
        out += "-";
      }
    }
  }
  return out;
}

// What a converged space holds; the first thing that breaks it, or empty.
inline std::string check_converged(ConvergenceRun& run) {
  auto& devices = run.devices();
  const std::string expected = synced_dump(devices[0]->books().connection);
  for (auto& device : devices) {
    Connection& connection = device->books().connection;
    const std::string dump = synced_dump(connection);
    if (dump != expected) {
      return device->node() + " holds other rows than " + devices[0]->node() + ":" +
             first_difference(expected, dump);
    }
    const auto chain = device->must("verifyChain");
    if (!chain || (*chain)["ok"] != true) return device->node() + ": the chain does not verify";
    const auto info = device->must("syncInfo");
    if (!info || (*info)["pending"] != 0) return device->node() + ": changes left unsent";
    struct Rule {
      std::string_view what;
      std::string_view sql;
    };
    static constexpr Rule kRules[] = {
        {"an entry of a lost claim not reversed",
         "SELECT e.id FROM entries e JOIN claim_losses l ON l.claim_id=e.claim_id "
         "WHERE e.source<>'conflict' AND NOT EXISTS (SELECT 1 FROM entries r WHERE "
         "r.reverses_id=e.id AND r.source='conflict')"},
        {"an entry undone twice",
         "SELECT reverses_id FROM entries WHERE source='conflict' GROUP BY reverses_id "
         "HAVING count(*)>1"},
        {"a claim still pending", "SELECT id FROM doc_claims WHERE standing='pending'"},
        {"an invoice number used twice",
         "SELECT number FROM invoices GROUP BY number HAVING count(*)>1"},
        {"an invoice renamed to keep both", "SELECT id FROM sync_conflicts WHERE kind='renamed'"},
        {"an entry that does not balance",
         "SELECT entry_id FROM entry_lines GROUP BY entry_id HAVING sum(amount)<>0"},
        {"a change another device's books refused", "SELECT tbl,error FROM sync_rejects"},
    };
    for (const Rule& rule : kRules) {
      const std::string found = rows_or_empty(connection, rule.sql);
      if (!found.empty()) return device->node() + ": " + std::string(rule.what) + ": " + found;
    }
  }
  return std::string();
}

}  // namespace tavoro::db::test_support
