// Group consolidation in the parent company's book: the group set-up, the
// exchange rates per period end, the locked periods with their figures, and the
// consolidation of a period from this book's ledger and the figures the
// interface reads from the sister companies' own books. The engine never opens
// another book.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/consolidation.hpp"
#include "core/error.hpp"
#include "core/json.hpp"
#include "db/base/books_context.hpp"
#include "db/base/method_binding.hpp"
#include "db/books/company/company.hpp"
#include "db/group/group_records.hpp"

namespace tavoro::db {

inline constexpr std::string_view kConsolidationModule = "consolidation";
inline constexpr std::string_view kSetUpGroupFirst = "Set up the group first";

struct GroupSetupRow {
  core::GroupSetup setup;
  std::string changed_at;
  std::optional<std::string> changed_by;
};

struct OpenLockRow {
  GroupLock lock;
  std::string data;
};

struct GroupView {
  std::optional<GroupSetupRow> setup;
  std::string parent_name;
  std::string currency;
  std::vector<GroupRateSet> rates;
  std::vector<GroupLock> locks;
};

struct GroupReport {
  Consolidation consolidation;
  std::optional<GroupLock> locked;
};

// ---- Reads ----------------------------------------------------------------------

core::Result<std::optional<GroupSetupRow>> load_group_setup(BooksContext& books);
// INVALID_INPUT "Set up this business before adding a group" without a company.
core::Result<Company> require_book_company(BooksContext& books);
core::Result<std::optional<GroupRateSet>> rate_set_of(BooksContext& books, std::string_view to);
// The 60 latest sets, the latest period end first.
core::Result<std::vector<GroupRateSet>> list_rate_history(BooksContext& books);
core::Result<std::optional<OpenLockRow>> open_group_lock(BooksContext& books,
                                                         std::string_view period_end);
core::Result<std::vector<GroupLock>> list_open_locks(BooksContext& books);
core::Result<GroupView> load_group_view(BooksContext& books);
// This book's balance of every account at the end of `date`, non-zero only.
core::Result<std::vector<core::BalanceRow>> book_balances_at(BooksContext& books,
                                                             std::string_view date);

core::Json group_view_value(const GroupView& view);
core::Json group_report_value(const GroupReport& report);

// ---- The consolidation ------------------------------------------------------------

// Reads only: the set-up, this book's chart and balances, the period's rates.
core::Result<Consolidation> consolidate_group(BooksContext& books, const GroupFiguresInput& input);

// ---- The commands (each its own write transaction and audit event) ---------------

core::Result<GroupView> save_group_setup_command(BooksContext& books, const core::Json& argument);
core::Result<GroupView> save_group_rates_command(BooksContext& books, const core::Json& argument);
core::Result<GroupReport> consolidate_group_command(BooksContext& books,
                                                    const core::Json& argument);
core::Result<GroupReport> lock_group_period_command(BooksContext& books,
                                                    const core::Json& argument);
core::Result<GroupView> unlock_group_period_command(BooksContext& books,
                                                    const core::Json& argument);

// groupSetup, saveGroupSetup, saveGroupRates, consolidateGroup, lockGroupPeriod
// and unlockGroupPeriod.
std::span<const BindingTable> group_bindings();

}  // namespace tavoro::db
