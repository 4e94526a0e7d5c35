// Other products' export files, read on the user's device before their books are
// brought across: each file on its own into one SwitchFile (accounts, balances,
// contacts, open documents, bill-wise amounts, journals), and a monthly summary
// kept in a spreadsheet. A file that is not known is no error: its kinds are
// empty. Rows that cannot be used are left out and listed as issues.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "importers/importers.hpp"

namespace tavoro::importers {

struct SwitchFileInput {
  std::string name;
  // The whole file as text, or else the workbook's sheets.
  std::optional<std::string> text;
  std::vector<Sheet> sheets;
};

struct SwitchAccount {
  std::string key;
  std::optional<std::string> code;
  std::string name;
  std::optional<std::string> kind;
  std::optional<std::string> role;
  std::optional<std::string> type_label;
  std::optional<std::string> parent;
};

// Debit positive, credit negative, in minor units.
struct SwitchBalance {
  std::string key;
  std::optional<std::string> code;
  std::string name;
  std::int64_t amount = 0;
};

struct SwitchContact {
  std::string side;  // customer, supplier
  std::string name;
  std::optional<std::string> tax_id;
  std::optional<std::string> email;
  std::optional<std::string> phone;
};

struct SwitchDocument {
  std::string side;  // invoice, bill, customerCredit, supplierCredit
  std::string number;
  std::string contact;
  std::string date;
  std::optional<std::string> due_date;
  std::int64_t total = 0;
  std::int64_t outstanding = 0;
};

struct SwitchAllocation {
  std::string party;
  std::string reference;
  std::int64_t amount = 0;
  std::optional<std::string> date;
  std::optional<std::string> bill_date;
  std::optional<std::int64_t> due_days;
};

struct SwitchTransactionLine {
  std::string account;
  std::int64_t amount = 0;
};

struct SwitchTransaction {
  std::string date;
  std::optional<std::string> number;
  std::optional<std::string> memo;
  std::vector<SwitchTransactionLine> lines;
};

struct SwitchFile {
  std::string system;
  std::vector<std::string> kinds;
  std::optional<std::string> title;
  std::optional<std::string> company;
  std::optional<std::string> as_at;
  bool opening = false;
  std::vector<SwitchAccount> accounts;
  std::vector<SwitchBalance> balances;
  std::optional<std::pair<std::int64_t, std::int64_t>> printed_totals;  // debit, credit
  std::vector<SwitchContact> contacts;
  std::vector<SwitchDocument> documents;
  std::vector<SwitchAllocation> allocations;
  std::vector<SwitchTransaction> transactions;
  std::vector<Issue> issues;
};

struct MonthlySummaryRow {
  std::string month;  // YYYY-MM
  std::string category;
  std::int64_t amount = 0;
  std::optional<std::string> direction;  // in, out
};

struct MonthlySummary {
  // monthCategoryRows (a row per month and category), monthRows (a row per month,
  // a column per category) or categoryRows (a row per category, a column per month).
  std::string layout;
  std::vector<MonthlySummaryRow> rows;
  std::vector<Issue> issues;
};

// quickbooks, quickbooksDesktop, sage, tally, zoho, sheet.
bool is_switch_system(std::string_view system);

SwitchFile read_switch_file(const SwitchFileInput& input, std::string_view system,
                            const Currency& currency);

// None when the rows are not a monthly summary.
std::optional<MonthlySummary> read_monthly_summary(const Rows& rows, const Currency& currency);

core::Json to_json(const SwitchFile& file);
core::Json to_json(const MonthlySummary& summary);

}  // namespace tavoro::importers
