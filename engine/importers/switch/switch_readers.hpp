// The product readers behind read_switch_file: each fills the SwitchFile from a
// table (CSV rows or one sheet) or from the file's own text format.
#pragma once

#include <string_view>

#include "importers/switch/switch_table.hpp"

namespace tavoro::importers::switching {

// Each answers whether it recognised the table.
bool read_quickbooks_table(const Rows& rows, std::string_view file_name, const Currency& currency,
                           SwitchFile& file);
bool read_sage_table(const Rows& rows, std::string_view file_name, const Currency& currency,
                     SwitchFile& file);
bool read_zoho_table(const Rows& rows, std::string_view file_name, const Currency& currency,
                     SwitchFile& file);
bool read_tally_table(const Rows& rows, std::string_view file_name, const Currency& currency,
                      SwitchFile& file);

// QuickBooks Desktop lists (tab-separated, typed lines).
void read_iif(std::string_view text, const Currency& currency, SwitchFile& file);
// Tally's XML: masters, vouchers, or a trial balance.
void read_tally_xml(std::string_view text, const Currency& currency, SwitchFile& file);

// A QuickBooks account type ("Bank", "Accounts Receivable (A/R)", "OCASSET").
Class quickbooks_type_class(std::string_view type_text, std::string_view name);

// A trial balance of one label column and debit and credit columns; the total row
// gives the printed totals. `code` and `key_by_code` name its accounts by code.
void read_trial_balance(const Table& table, std::optional<std::size_t> label,
                        std::optional<std::size_t> code, std::optional<std::size_t> debit,
                        std::optional<std::size_t> credit, bool key_by_code,
                        const Currency& currency, SwitchFile& file);

namespace monthly_reader {
// A month as a summary writes it ("January 2026", "Feb-26", "2026-01", "04/2026",
// a date of the month) as YYYY-MM.
std::optional<std::string> read_month(std::string_view text);
// A heading of the month column ("Month", "Period", "Mwezi"), in normal form.
bool is_month_heading(std::string_view normal_heading);
// "in" or "out" for a section row's label ("Income", "Expenses").
std::optional<std::string> section_word(std::string_view label);
}  // namespace monthly_reader

// A monthly summary of one row per category and a column per month, or of one
// row per month and a column per category; none when the rows are not one.
std::optional<MonthlySummary> read_category_rows(const Rows& rows, const Currency& currency);
std::optional<MonthlySummary> read_month_rows(const Rows& rows, const Currency& currency);

}  // namespace tavoro::importers::switching
