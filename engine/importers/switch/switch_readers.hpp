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

}  // namespace tavoro::importers::switching
