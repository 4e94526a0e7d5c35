// The eight metric families: the method that serves each, the name the
// assistant knows it by, the grant and module it needs, how its visibility is
// described, and the SQL condition that selects its ledger lines.
#pragma once

#include <string_view>

namespace tavoro::db {

struct MetricFamily {
  std::string_view method;
  std::string_view catalogue_name;
  std::string_view permission;
  std::string_view module;  // empty: none
  std::string_view visibility;
  // Over the posted-line query's aliases l (line), e (entry), a (account) and
  // original (the entry a reversal undoes), for a family its lines' accounts
  // select; empty for one its entries select.
  std::string_view condition;
  // The statement that selects the ids of the family's own entries, reversals
  // aside, by an index: its lines are those of these entries and of the
  // entries undoing them, read from those rather than by testing every line's
  // entry. None when the line's account alone selects the family.
  std::string_view entries;
  // The statement of a neighbouring domain that selects them instead.
  std::string_view (*domain_entries)() = nullptr;
};

inline constexpr std::string_view kLedgerFamily = "metricLedger";
inline constexpr std::string_view kMoneyFamily = "metricMoney";

// None for a method outside the table.
const MetricFamily* find_metric_family(std::string_view method);

// Whether the family's condition reads the line's account alone, never its
// entry: the ledger, money, stock and tax families.
bool selects_by_account(const MetricFamily& family);

// The statement selecting the ids of the family's own entries; empty when the
// account selects it, "SELECT NULL WHERE 0" when a domain names none.
std::string_view family_entries(const MetricFamily& family);

}  // namespace tavoro::db
