// The group methods: the view, the set-up and rate saves, the consolidation of
// a period (the stored figures of a locked one), and locking and unlocking.
#include <nlohmann/json.hpp>

#include "core/arg_record.hpp"
#include "db/base/store.hpp"
#include "db/base/write_transaction.hpp"
#include "db/books/company/module_switches.hpp"
#include "db/group/group.hpp"
#include "db/group/group_refusal.hpp"
#include "db/group/group_store.hpp"

namespace tavoro::db {
namespace {

// Stops at the first entry that fails. It looks only at the entries given: an empty list passes,
// and a company of the group without a rate is not reported here. An entry for the parent is
// accepted like any other.
core::Status check_rate_entries(const core::GroupSetup& setup, const GroupRateSet& set) {
  // Holds views into the ids of `set`, which outlives this list.
  std::vector<std::string_view> seen;
  for (const EntityRates& rates : set.rates) {
    const auto entity =
        std::find_if(setup.entities.begin(), setup.entities.end(),
                     [&](const core::GroupEntity& one) { return one.id == rates.entity_id; });
    // Must return before the checks below, because their message reads the name of the company
    // that was found.
    if (entity == setup.entities.end())
      TAVORO_TRY(refuse_group("A rate names a company outside the group"));
    const bool twice = std::find(seen.begin(), seen.end(), rates.entity_id) != seen.end();
    // All four rates must lie from 1 to kMaxUsableRate, both ends included. One bad rate refuses
    // the whole set, so nothing of it is stored.
    const bool usable = rates.closing >= 1 && rates.closing <= kMaxUsableRate &&
                        rates.average >= 1 && rates.average <= kMaxUsableRate &&
                        rates.opening >= 1 && rates.opening <= kMaxUsableRate &&
                        rates.historical >= 1 && rates.historical <= kMaxUsableRate;
    if (twice || !usable) TAVORO_TRY(refuse_group("Check the exchange rates for " + entity->name));
    seen.push_back(rates.entity_id);
  }
  return {};
}

// Takes no argument. Like the other bodies it only turns a result into JSON; the checks and writes
// are in the commands.
core::Result<core::Json> group_setup_body(BooksContext& books, std::string_view,
                                          std::span<const core::Json>) {
  const GroupView view = TAVORO_TRY(load_group_view(books));
  return group_view_value(view);
}

// Passes the first argument on unread, since the command itself reads and refuses it.
core::Result<core::Json> save_group_setup_body(BooksContext& books, std::string_view,
                                               std::span<const core::Json> args) {
  const GroupView view = TAVORO_TRY(save_group_setup_command(books, argument_at(args, 0)));
  return group_view_value(view);
}

core::Result<core::Json> save_group_rates_body(BooksContext& books, std::string_view,
                                               std::span<const core::Json> args) {
  const GroupView view = TAVORO_TRY(save_group_rates_command(books, argument_at(args, 0)));
  return group_view_value(view);
}

// Answers with a report, as locking does, while the saves and unlocking answer with the whole
// group view.
core::Result<core::Json> consolidate_group_body(BooksContext& books, std::string_view,
                                                std::span<const core::Json> args) {
  const GroupReport report = TAVORO_TRY(consolidate_group_command(books, argument_at(args, 0)));
  return group_report_value(report);
}

core::Result<core::Json> lock_group_period_body(BooksContext& books, std::string_view,
                                                std::span<const core::Json> args) {
  const GroupReport report = TAVORO_TRY(lock_group_period_command(books, argument_at(args, 0)));
  return group_report_value(report);
}

core::Result<core::Json> unlock_group_period_body(BooksContext& books, std::string_view,
                                                  std::span<const core::Json> args) {
  const GroupView view = TAVORO_TRY(unlock_group_period_command(books, argument_at(args, 0)));
  return group_view_value(view);
}

}  // namespace

core::Result<GroupView> save_group_setup_command(BooksContext& books, const core::Json& argument) {
  // Read before the write opens, so a malformed argument is refused without a transaction.
  const core::GroupSetup setup = TAVORO_TRY(read_group_setup_argument(argument));
  TAVORO_TRY(write_transaction(books, [&](BooksContext& ctx) -> core::Status {
    // The book's currency is read inside the write that stores the set-up.
    const Company company = TAVORO_TRY(require_book_company(ctx));
    // The set-up's own rules come first. A parent whose currency differs from the group's is
    // refused here, with another message than the one below.
    TAVORO_TRY(core::check_group_setup(setup));
    // The first entity is taken as the parent. With a book in KES, a group and parent both in USD
    // agree with each other and pass the check above, but are refused here.
    if (setup.currency != company.currency || setup.entities.front().currency != company.currency) {
      TAVORO_TRY(
          refuse_group("Group figures are in this business's currency, as the parent company"));
    }
    return save_group_setup(ctx, setup);
  }));
  // Read again after the write, so the answer shows what was stored.
  return load_group_view(books);
}

core::Result<GroupView> save_group_rates_command(BooksContext& books, const core::Json& argument) {
  const GroupRateSet set = TAVORO_TRY(read_rate_set_argument(argument));
  TAVORO_TRY(write_transaction(books, [&](BooksContext& ctx) -> core::Status {
    // The set-up and the lock are read inside the write, so what they allow
    // still holds when the row is written.
    const std::optional<GroupSetupRow> row = TAVORO_TRY(load_group_setup(ctx));
    // Returns when there is no set-up, which the use of `row` further down depends on.
    if (!row) TAVORO_TRY(refuse_group(std::string(kSetUpGroupFirst)));
    // Looked up by the period end alone. A lock on any period ending that day blocks the rates,
    // whatever its start.
    const std::optional<OpenLockRow> lock = TAVORO_TRY(open_group_lock(ctx, set.to));
    if (lock) {
      // Built directly because a locked period is a different kind of error from the invalid input
      // that refuse_group reports.
      return std::unexpected(
          core::period_locked("This group period is locked. Unlock it to change its rates."));
    }
    TAVORO_TRY(check_rate_entries(row->setup, set));
    return save_rate_set(ctx, set);
  }));
  return load_group_view(books);
}

core::Result<GroupReport> consolidate_group_command(BooksContext& books,
                                                    const core::Json& argument) {
  const GroupFiguresInput input = TAVORO_TRY(read_group_figures_input(argument));
  const std::optional<OpenLockRow> lock = TAVORO_TRY(open_group_lock(books, input.to));
  // The start must match too. With 2025-03-01 to 2025-03-31 locked, a request from 2025-02-01 to
  // 2025-03-31 is worked out afresh.
  if (lock && lock->lock.from == input.from) {
    // Stored figures do not pass through consolidate_group, so the module switch is asked here.
    // With the module off, a locked period is refused as well.
    TAVORO_TRY(feature_enabled(books, kConsolidationModule));
    GroupReport report;
    // Of the input only the two dates count on this path; the sister figures handed in are not
    // used.
    report.consolidation = TAVORO_TRY(read_stored_consolidation(lock->data));
    report.locked = lock->lock;
    return report;
  }
  // `locked` stays empty, which tells the caller that these figures were computed now.
  GroupReport report;
  report.consolidation = TAVORO_TRY(consolidate_group(books, input));
  return report;
}

core::Result<GroupReport> lock_group_period_command(BooksContext& books,
                                                    const core::Json& argument) {
  const GroupFiguresInput input = TAVORO_TRY(read_group_figures_input(argument));
  // Declared outside because the transaction's function returns only a status; the report is
  // filled from inside.
  GroupReport report;
  TAVORO_TRY(write_transaction(books, [&](BooksContext& ctx) -> core::Status {
    // The run reads only; holding the write lock while it runs keeps the
    // figures it checks the figures that are stored.
    const std::optional<OpenLockRow> open = TAVORO_TRY(open_group_lock(ctx, input.to));
    // Here the start is not compared, so one period end can hold one open lock at most.
    if (open) TAVORO_TRY(refuse_group("This group period is already locked"));
    report.consolidation = TAVORO_TRY(consolidate_group(ctx, input));
    // Asked before the balance, so missing mappings are named first. An unmapped account stops a
    // lock but not a plain consolidation, which returns the report with the list in it.
    if (!report.consolidation.unmapped.empty()) {
      TAVORO_TRY(
          refuse_group("Map every account with a balance to the group chart before locking"));
    }
    // Both must hold: the trial balance balances and the cash flow ties.
    if (!report.consolidation.trial_balance.balanced || !report.consolidation.cash_flow.ties) {
      TAVORO_TRY(refuse_group("The group figures do not balance. Check each company's books."));
    }
    // The time is left blank at first because reading the clock can fail and is tried on its own
    // line.
    GroupLock lock{input.from, input.to, "", signed_in_name(ctx)};
    lock.locked_at = TAVORO_TRY(clock_now_text(ctx));
    // Must come before the move below, which empties `lock`.
    TAVORO_TRY(store_locked_consolidation(ctx, report.consolidation, lock));
    report.locked = std::move(lock);
    return {};
  }));
  return report;
}

core::Result<GroupView> unlock_group_period_command(BooksContext& books,
                                                    const core::Json& argument) {
  // The argument is the period end as bare text, not an object.
  const std::string period_end = TAVORO_TRY(core::read_checked_value<core::as_text>(argument));
  TAVORO_TRY(write_transaction(books, [&](BooksContext& ctx) -> core::Status {
    // Found inside the write, so the lock that is cleared is the one that was open at that moment.
    const std::optional<OpenLockRow> open = TAVORO_TRY(open_group_lock(ctx, period_end));
    if (!open) TAVORO_TRY(refuse_group("This group period is not locked"));
    return clear_group_lock(ctx, open->lock);
  }));
  return load_group_view(books);
}

// A new method needs a body above and a row here. The arrays are static because the returned span
// only points at them and is used after this function has ended.
std::span<const BindingTable> group_bindings() {
  static constexpr MethodBinding kBindings[] = {
      {"groupSetup", group_setup_body},
      {"saveGroupSetup", save_group_setup_body},
      {"saveGroupRates", save_group_rates_body},
      {"consolidateGroup", consolidate_group_body},
      {"lockGroupPeriod", lock_group_period_body},
      {"unlockGroupPeriod", unlock_group_period_body},
  };
  static const BindingTable kTables[] = {kBindings};
  return kTables;
}

}  // namespace tavoro::db
