// The consolidation of one period: this book's set-up, chart, balances and
// rates with the sister companies' figures handed in, through the core's two
// passes (the period's end and the day before it starts) into the group
// statements. It reads only.
#include <nlohmann/json.hpp>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "core/dates.hpp"
#include "core/money.hpp"
#include "db/books/chart/account.hpp"
#include "db/books/company/module_switches.hpp"
#include "db/group/group.hpp"
#include "db/group/group_refusal.hpp"

namespace tavoro::db {
namespace {

// Code of the equity line that balance_sheet_of adds itself. No account or pass supplies it, so it
// is absent from the trial balance and appears just in the balance sheet's equity.
constexpr std::string_view kProfitCode = "~profit";
constexpr std::string_view kInputTooLarge = "This input is too large. Split it into smaller parts.";

// The bounds are inclusive and in millionths: 1 is the smallest rate, and kMaxUsableRate,
// 1,000,000,000,000 / 1,000,000, is a rate of one million. Zero, the default of an EntityRates
// field, fails, so a rate left unset cannot translate a balance to nothing.
bool usable_rate(std::int64_t rate) {
  return rate >= 1 && rate <= kMaxUsableRate;
}

// Picks the four rates for one company. A company already in the group currency gets the default
// rates, which the reply shows as 1,000,000 each, and the stored set is not consulted, so it needs
// no entry there. Any other company must have an entry whose four rates are all usable, even if
// its figures would not touch one of them.
core::Result<core::TranslationRates> rates_of(const core::GroupSetup& setup,
                                              const core::GroupEntity& entity,
                                              const std::vector<EntityRates>& stored,
                                              std::string_view to) {
  if (entity.currency == setup.currency) return core::TranslationRates{};
  const auto found = std::find_if(stored.begin(), stored.end(), [&](const EntityRates& rates) {
    return rates.entity_id == entity.id;
  });
  if (found == stored.end()) {
    // refuse_group holds an error in every case, so TAVORO_TRY returns here. The lines below rely
    // on that when they dereference `found`.
    TAVORO_TRY(refuse_group("Enter the exchange rates for " + entity.name +
                            " for the period ending " + std::string(to)));
  }
  if (!usable_rate(found->closing) || !usable_rate(found->average) ||
      !usable_rate(found->opening) || !usable_rate(found->historical)) {
    TAVORO_TRY(refuse_group("Check the exchange rates for " + entity.name));
  }
  // Filled by position: closing, average, opening, historical. EntityRates declares its fields in
  // the same order, and a swap would compile without a warning because all four are integers.
  return core::TranslationRates{found->closing, found->average, found->opening, found->historical};
}

using IdSet = std::unordered_set<std::string_view>;

// Caps the number of rows before walking them, then requires each row to name an account of the
// company's own chart. The caller must therefore fill `chart` first. An empty row list passes.
core::Status check_rows(const core::GroupEntity& entity, const IdSet& chart,
                        const std::vector<core::BalanceRow>& rows) {
  TAVORO_TRY(core::check_input_size(rows.size(), core::kMaxFigureRows));
  for (const core::BalanceRow& row : rows) {
    if (!chart.contains(row.account_id)) {
      TAVORO_TRY(
          refuse_group("The figures of " + entity.name + " name an account outside its chart"));
    }
  }
  return {};
}

// One company's figures with the checks the run makes of them.
struct Prepared {
  // The pointers and the string_view keys below borrow from the set-up and from the `all` vector
  // in consolidate_group. Both must outlive this record, and `all` must not grow or be reordered
  // while it exists.
  const core::GroupEntity* entity = nullptr;
  const core::EntityFigures* figures = nullptr;
  core::TranslationRates rates;
  IdSet chart;
  // Untranslated balances by account id, in the company's own currency. They serve the unmapped
  // list; the consolidation passes work from the figures themselves.
  std::unordered_map<std::string_view, core::Amount> opening;
  std::unordered_map<std::string_view, core::Amount> closing;
};

// Adds rows that repeat an account instead of letting the last one win: rows of 500 and 200 for
// one id give 700. The keys view the ids inside `rows`, so the rows must outlive the map.
core::Status sum_into(std::unordered_map<std::string_view, core::Amount>& sums,
                      const std::vector<core::BalanceRow>& rows) {
  for (const core::BalanceRow& row : rows) {
    core::Amount& sum = sums[row.account_id];
    sum = TAVORO_TRY(core::add_amounts(sum, row.signed_amount));
  }
  return {};
}

// Signed group balance of one code, debit positive: the eliminations plus each company's
// translated amount. In the road test SALES is 1,000 - 1,000 - 3,000 - 1,250,000 = -1,253,000. A
// code the pass does not hold counts as zero, which lets the cash flow ask both passes for the
// same code.
core::Result<core::Amount> code_amount(const core::ConsolidationPass& pass, std::string_view code) {
  const auto found = pass.codes.find(code);
  if (found == pass.codes.end()) return core::Amount{0};
  core::Amount total = found->second.eliminations;
  for (const core::Amount amount : found->second.entity_amounts) {
    total = TAVORO_TRY(core::add_amounts(total, amount));
  }
  return total;
}

// Adds `amount`, the figure as a statement shows it, not `signed_amount`. Equity lines with credit
// balances therefore add up to a positive total.
core::Result<core::Amount> sum_amounts(const std::vector<core::ConsolidatedLine>& lines) {
  core::Amount total = 0;
  for (const core::ConsolidatedLine& line : lines) {
    total = TAVORO_TRY(core::add_amounts(total, line.amount));
  }
  return total;
}

core::Result<core::Amount> sum_flows(const std::vector<CashFlowLine>& lines) {
  core::Amount total = 0;
  for (const CashFlowLine& line : lines) total = TAVORO_TRY(core::add_amounts(total, line.amount));
  return total;
}

// Turns the closing pass into rows and adds debits and credits separately, so the two totals are a
// real check on the pass and not one net figure.
core::Result<GroupTrialBalance> trial_balance_of(const core::ConsolidationPass& pass,
                                                 const std::vector<core::GroupAccount>& chart) {
  std::vector<core::ConsolidatedLine> lines = TAVORO_TRY(core::consolidated_lines(pass, chart));
  GroupTrialBalance trial;
  for (core::ConsolidatedLine& line : lines) {
    // A zero row is dropped only if no company contributed and its eliminations are zero. An
    // investment account cleared by its elimination stays as a row of 0, so its sources remain
    // visible.
    if (line.signed_amount == 0 && line.entities.empty() && line.eliminations == 0) continue;
    if (line.signed_amount > 0) {
      trial.total_debit = TAVORO_TRY(core::add_amounts(trial.total_debit, line.signed_amount));
    } else {
      // A kept row of zero also lands here and adds nothing. Credits are negated, so both totals
      // are positive and can be compared directly.
      trial.total_credit = TAVORO_TRY(core::add_amounts(trial.total_credit, -line.signed_amount));
    }
    trial.rows.push_back(std::move(line));
  }
  trial.balanced = trial.total_debit == trial.total_credit;
  return trial;
}

// Takes the income and expense rows of the trial balance and splits the profit between the owners
// and the outside holders, whose share the closing pass has worked out. In the road test 1,253,000
// - 502,000 = 751,000, and less 150,000 that leaves the owners 601,000.
core::Result<GroupProfitAndLoss> profit_and_loss_of(const GroupTrialBalance& trial,
                                                    const core::ConsolidationPass& closing) {
  GroupProfitAndLoss pl;
  core::GroupSection income =
      TAVORO_TRY(core::group_section(trial.rows, core::AccountType::Income));
  core::GroupSection expenses =
      TAVORO_TRY(core::group_section(trial.rows, core::AccountType::Expense));
  pl.income = std::move(income.lines);
  pl.expenses = std::move(expenses.lines);
  pl.total_income = income.total;
  pl.total_expenses = expenses.total;
  // The subtraction is done in Wide and brought back through safe_amount, so an out-of-range
  // result is handled there and not lost in the arithmetic.
  pl.net_profit = TAVORO_TRY(core::safe_amount(core::Wide{income.total} - expenses.total));
  pl.non_controlling_share = closing.nci_profit_total;
  pl.owners_share =
      TAVORO_TRY(core::safe_amount(core::Wide{pl.net_profit} - pl.non_controlling_share));
  return pl;
}

// Builds the sheet from the same trial rows as the profit and loss. Income and expense rows do not
// appear here; the owners' profit line stands in for them, so `pl` must come from the same closing
// pass.
core::Result<GroupBalanceSheet> balance_sheet_of(const GroupTrialBalance& trial,
                                                 const GroupProfitAndLoss& pl,
                                                 const core::ConsolidationPass& closing,
                                                 const std::vector<core::GroupAccount>& chart) {
  GroupBalanceSheet sheet;
  core::GroupSection assets = TAVORO_TRY(core::group_section(trial.rows, core::AccountType::Asset));
  core::GroupSection liabilities =
      TAVORO_TRY(core::group_section(trial.rows, core::AccountType::Liability));
  sheet.assets = std::move(assets.lines);
  sheet.liabilities = std::move(liabilities.lines);
  sheet.total_assets = assets.total;
  sheet.total_liabilities = liabilities.total;
  for (const core::ConsolidatedLine& line : trial.rows) {
    if (line.type != core::AccountType::Equity || line.signed_amount == 0) continue;
    // The outside holders' balance is added as the last line below. Their profit share is left out
    // altogether because owners_share is already net of it; listing it too would deduct the
    // 150,000 of the road test twice.
    if (line.code == core::kNonControllingCode || line.code == core::kNonControllingProfitCode) {
      continue;
    }
    sheet.equity.push_back(line);
  }
  if (pl.owners_share != 0) {
    core::ConsolidatedLine profit;
    profit.code = std::string(kProfitCode);
    profit.name = "Profit for the period";
    profit.type = core::AccountType::Equity;
    profit.cash_flow = core::CashFlowSection::Financing;
    // Signed amounts are debit positive, so a profit is stored as a credit: 601,000 becomes
    // -601,000. A loss turns the signed amount positive and the shown amount negative.
    profit.signed_amount = -pl.owners_share;
    profit.amount = pl.owners_share;
    sheet.equity.push_back(std::move(profit));
  }
  const core::Amount outside = TAVORO_TRY(code_amount(closing, core::kNonControllingCode));
  if (outside != 0) {
    core::ConsolidatedLine nci =
        TAVORO_TRY(core::consolidated_line(closing, chart, core::kNonControllingCode));
    sheet.equity.push_back(std::move(nci));
  }
  sheet.total_equity = TAVORO_TRY(sum_amounts(sheet.equity));
  // Compared in Wide so that adding liabilities and equity cannot overflow. A mismatch is reported
  // in the flag and does not stop the run.
  sheet.balanced =
      core::Wide{sheet.total_assets} == core::Wide{sheet.total_liabilities} + sheet.total_equity;
  return sheet;
}

// Derives the cash flow indirectly from the change of each code between the two passes. Cash codes
// give the opening and closing cash, income and expense changes give the profit, and every other
// change is shown with its sign reversed: a receivable that grows by 500 is an outflow of -500.
core::Result<GroupCashFlow> cash_flow_of(const core::ConsolidationPass& closing,
                                         const core::ConsolidationPass& opening,
                                         const std::vector<core::GroupAccount>& chart) {
  // The union of both passes' codes, so a balance that was cleared or first arose in the period
  // still shows its change. The ordered set also fixes the order of the lines by code.
  std::set<std::string, std::less<>> codes;
  for (const auto& entry : closing.codes) codes.insert(entry.first);
  for (const auto& entry : opening.codes) codes.insert(entry.first);
  GroupCashFlow flow;
  for (const std::string& code : codes) {
    const core::GroupCodeInfo info = core::describe_group_code(chart, code);
    const core::Amount at_end = TAVORO_TRY(code_amount(closing, code));
    const core::Amount at_start = TAVORO_TRY(code_amount(opening, code));
    const core::Amount change = TAVORO_TRY(core::safe_amount(core::Wide{at_end} - at_start));
    if (info.type == core::AccountType::Income || info.type == core::AccountType::Expense) {
      // Income is a credit, so subtracting the signed change adds it to the profit, and an expense
      // reduces it: 0 + 1,253,000 - 502,000 = 751,000.
      flow.profit = TAVORO_TRY(core::safe_amount(core::Wide{flow.profit} - change));
      continue;
    }
    if (info.cash_flow == core::CashFlowSection::Cash) {
      flow.opening_cash = TAVORO_TRY(core::add_amounts(flow.opening_cash, at_start));
      flow.closing_cash = TAVORO_TRY(core::add_amounts(flow.closing_cash, at_end));
      continue;
    }
    // These three codes move for reasons that are not cash, such as profit shares and translation.
    // Their effects enter through the outside holders' line and the translation figure below, and
    // a plain line here would count them twice.
    if (code == core::kNonControllingCode || code == core::kNonControllingProfitCode ||
        code == core::kTranslationReserveCode || change == 0) {
      continue;
    }
    CashFlowLine line{code, info.name, -change};
    if (info.cash_flow == core::CashFlowSection::Operating) {
      flow.operating.push_back(std::move(line));
    } else if (info.cash_flow == core::CashFlowSection::Investing) {
      flow.investing.push_back(std::move(line));
    } else {
      flow.financing.push_back(std::move(line));
    }
  }
  const core::Amount nci_end = TAVORO_TRY(code_amount(closing, core::kNonControllingCode));
  const core::Amount nci_start = TAVORO_TRY(code_amount(opening, core::kNonControllingCode));
  // What is left of the outside holders' change once their profit share and their share of the
  // translation reserve are taken out. In the road test this is 256,000 - 150,000 - (306,000 -
  // 200,000) = 0, so no line is added.
  const core::Wide nci_flow = -(core::Wide{nci_end} - nci_start) - closing.nci_profit_total -
                              (core::Wide{closing.nci_reserve_total} - opening.nci_reserve_total);
  const core::Amount nci_amount = TAVORO_TRY(core::safe_amount(nci_flow));
  if (nci_amount != 0) {
    flow.financing.push_back(
        {std::string(core::kNonControllingCode), "Non-controlling interest", nci_amount});
  }
  // The whole translation change, outside holders' part included, which is why that part is
  // removed from their flow above. The road test gives -(-1,530,000 + 1,000,000) = 530,000.
  flow.translation = TAVORO_TRY(
      core::safe_amount(-(core::Wide{closing.translation_total} - opening.translation_total)));
  const core::Amount operating = TAVORO_TRY(sum_flows(flow.operating));
  flow.net_operating = TAVORO_TRY(core::add_amounts(flow.profit, operating));
  flow.net_investing = TAVORO_TRY(sum_flows(flow.investing));
  flow.net_financing = TAVORO_TRY(sum_flows(flow.financing));
  flow.net_change =
      TAVORO_TRY(core::safe_amount(core::Wide{flow.closing_cash} - flow.opening_cash));
  // Net change comes from the cash balances alone, so this compares two independent routes:
  // 751,000 + 0 + 0 + 530,000 against 13,181,000 - 11,900,000, both 1,281,000. Profit is already
  // inside net_operating.
  flow.ties =
      core::Wide{flow.net_operating} + flow.net_investing + flow.net_financing + flow.translation ==
      core::Wide{flow.net_change};
  return flow;
}

// Lists, in company and chart order, the accounts that hold a balance but have no mapping. Amounts
// stay in the company's own currency.
std::vector<UnmappedBalance> unmapped_of(const core::GroupSetup& setup,
                                         const std::vector<Prepared>& companies) {
  std::unordered_map<std::string_view, std::unordered_set<std::string_view>> mapped;
  for (const core::AccountMapping& mapping : setup.mappings) {
    mapped[mapping.entity_id].insert(mapping.account_id);
  }
  std::vector<UnmappedBalance> out;
  for (const Prepared& company : companies) {
    const auto& taken = mapped[company.entity->id];
    IdSet listed;
    for (const core::ReportAccount& account : company.figures->accounts) {
      // The insert also tests for repeats: an id that appears twice in a chart is listed once.
      if (taken.contains(account.id) || !listed.insert(account.id).second) continue;
      const auto at_end = company.closing.find(account.id);
      const auto at_start = company.opening.find(account.id);
      const core::Amount local = at_end == company.closing.end() ? 0 : at_end->second;
      const core::Amount before = at_start == company.opening.end() ? 0 : at_start->second;
      // Either end is enough to list an account, because the opening pass needs a mapping as well.
      // An account with 700 at the start and nothing at the end is listed with local 0.
      if (local == 0 && before == 0) continue;
      out.push_back({company.entity->id, account.id, account.code, account.name, local});
    }
  }
  return out;
}

// Brings this book into the same form as the figures handed in, so the parent goes through the
// same checks as its sisters. The currency comes from the company record, not the set-up, which
// gives the later currency comparison something real to test.
core::Result<core::EntityFigures> parent_figures(BooksContext& books,
                                                 const core::GroupEntity& parent,
                                                 const Company& company,
                                                 const GroupFiguresInput& input) {
  core::EntityFigures figures;
  figures.entity_id = parent.id;
  figures.currency = company.currency;
  const std::vector<Account> chart = TAVORO_TRY(list_accounts(books));
  figures.accounts.reserve(chart.size());
  for (const Account& account : chart) {
    figures.accounts.push_back({account.id, account.code, account.name, account.type});
  }
  // Opening balances are those at the end of the day before the period: a start of 2025-03-01
  // reads 2025-02-28.
  const std::string day_before = TAVORO_TRY(core::add_days(input.from, -1));
  figures.opening = TAVORO_TRY(book_balances_at(books, day_before));
  figures.closing = TAVORO_TRY(book_balances_at(books, input.to));
  return figures;
}

}  // namespace

// Gathers the parent's own figures and those handed in, checks each company of the set-up, runs
// the closing and opening passes, then builds the statements. The first refusal ends the run, so
// no partial result is returned. Unmapped balances are not refused here: they come back in the
// result, and locking is what rejects them.
core::Result<Consolidation> consolidate_group(BooksContext& books, const GroupFiguresInput& input) {
  TAVORO_TRY(feature_enabled(books, kConsolidationModule));
  const std::optional<GroupSetupRow> row = TAVORO_TRY(load_group_setup(books));
  if (!row) TAVORO_TRY(refuse_group(std::string(kSetUpGroupFirst)));
  const core::GroupSetup& setup = row->setup;
  // Plain text comparison orders the dates correctly because they are written year first with
  // fixed widths. A period of one day is allowed.
  if (input.from > input.to) TAVORO_TRY(refuse_group("The period must start before it ends"));
  const Company company = TAVORO_TRY(require_book_company(books));
  // A set-up saved here always has its parent; one that came by other ways is
  // held to the set-up rules before anything takes its first company.
  if (setup.entities.empty()) TAVORO_TRY(core::check_group_setup(setup));
  const core::GroupEntity& parent = setup.entities.front();
  for (const core::EntityFigures& figures : input.figures) {
    // The parent's record is added from this book below; accepting another would put two records
    // for one company in `all`.
    if (figures.entity_id == parent.id)
      TAVORO_TRY(refuse_group("The parent's figures come from this book"));
  }
  std::vector<core::CompanyFigures> all;
  all.reserve(input.figures.size() + 1);
  core::EntityFigures own = TAVORO_TRY(parent_figures(books, parent, company, input));
  all.push_back({std::move(own), {}});
  for (const core::EntityFigures& figures : input.figures) all.push_back({figures, {}});
  // Rates are looked up by the end date alone, so periods with different starts and the same end
  // share one set. With no stored set the list is empty, which refuses just the companies in a
  // foreign currency.
  const std::optional<GroupRateSet> stored = TAVORO_TRY(rate_set_of(books, input.to));
  const std::vector<EntityRates> no_rates;
  const std::vector<EntityRates>& rates = stored ? stored->rates : no_rates;
  TAVORO_TRY(core::check_group_setup(setup));

  if (all.size() > core::kMaxGroupFigures) TAVORO_TRY(refuse_group(std::string(kInputTooLarge)));
  std::vector<Prepared> companies;
  companies.reserve(setup.entities.size());
  // Walks the set-up, not the figures, so every company of the group must have figures, and
  // `companies` follows the set-up's order with the parent first.
  for (const core::GroupEntity& entity : setup.entities) {
    const auto found = std::find_if(all.begin(), all.end(), [&](const core::CompanyFigures& f) {
      return f.figures.entity_id == entity.id;
    });
    if (found == all.end()) {
      TAVORO_TRY(refuse_group("Open the books of " + entity.name + " to include its figures"));
    }
    if (found->figures.currency != entity.currency) {
      TAVORO_TRY(refuse_group("The books of " + entity.name + " are in " + found->figures.currency +
                              ", not " + entity.currency));
    }
    TAVORO_TRY(core::check_input_size(found->figures.accounts.size(), core::kMaxFigureRows));
    // The rates are written back into `all` because that is what both passes receive; the copy in
    // Prepared is for the reply. This must happen before the passes run.
    found->rates = TAVORO_TRY(rates_of(setup, entity, rates, input.to));
    Prepared& prepared = companies.emplace_back();
    prepared.entity = &entity;
    prepared.figures = &found->figures;
    prepared.rates = found->rates;
    for (const core::ReportAccount& account : found->figures.accounts) {
      prepared.chart.insert(account.id);
    }
    TAVORO_TRY(check_rows(entity, prepared.chart, found->figures.opening));
    TAVORO_TRY(check_rows(entity, prepared.chart, found->figures.closing));
    TAVORO_TRY(sum_into(prepared.opening, found->figures.opening));
    TAVORO_TRY(sum_into(prepared.closing, found->figures.closing));
  }
  // Starts at 1 because the parent has no investment in itself to check. Investment accounts must
  // be in the parent's chart, capital accounts in the company's own.
  for (std::size_t i = 1; i < companies.size(); ++i) {
    const core::GroupEntity& entity = *companies[i].entity;
    for (const std::string& id : entity.investment_account_ids) {
      if (!companies.front().chart.contains(id)) {
        TAVORO_TRY(refuse_group("The investment in " + entity.name +
                                " names an account outside the parent's chart"));
      }
    }
    for (const std::string& id : entity.capital_account_ids) {
      if (!companies[i].chart.contains(id)) {
        TAVORO_TRY(
            refuse_group("The capital of " + entity.name + " names an account outside its chart"));
      }
    }
  }

  const core::ConsolidationPass closing =
      TAVORO_TRY(core::consolidate_figures(setup, all, core::ConsolidationMode::Current));
  // The closing pass feeds all the statements; this one is used by the cash flow alone, as the
  // starting point of each change.
  const core::ConsolidationPass opening =
      TAVORO_TRY(core::consolidate_figures(setup, all, core::ConsolidationMode::Opening));

  Consolidation result;
  result.name = setup.name;
  result.from = input.from;
  result.to = input.to;
  result.currency = setup.currency;
  for (const Prepared& prepared : companies) {
    const core::GroupEntity& entity = *prepared.entity;
    result.entities.push_back(
        {entity.id, entity.name, entity.currency, entity.ownership_bps,
         EntityRates{entity.id, prepared.rates.closing, prepared.rates.average,
                     prepared.rates.opening, prepared.rates.historical}});
  }
  result.trial_balance = TAVORO_TRY(trial_balance_of(closing, setup.accounts));
  result.profit_and_loss = TAVORO_TRY(profit_and_loss_of(result.trial_balance, closing));
  result.balance_sheet = TAVORO_TRY(
      balance_sheet_of(result.trial_balance, result.profit_and_loss, closing, setup.accounts));
  result.cash_flow = TAVORO_TRY(cash_flow_of(closing, opening, setup.accounts));
  result.eliminations = closing.eliminations;
  result.unmapped = unmapped_of(setup, companies);
  return result;
}

}  // namespace tavoro::db
