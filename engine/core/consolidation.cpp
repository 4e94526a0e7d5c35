// One consolidation pass: each company's figures translated into the group
// currency and mapped onto the group chart, then the eliminations (investment and
// capital, non-controlling interest, intercompany pairs). Products round half away
// from zero; every result is checked against the safe range.
#include "core/consolidation.hpp"

#include <algorithm>
#include <limits>
#include <set>
#include <utility>

#include "core/ordering.hpp"
#include "core/result.hpp"

namespace tavoro::core {
namespace {

// Shown as the account name on rows the pass makes itself; no account in the books stands behind
// them, so their account code is left empty.
constexpr std::string_view kEarningsBroughtForwardName = "Earnings before this period";
constexpr std::string_view kTranslationDifferenceName = "Translation difference";

using AmountMap = std::map<std::string, Amount, std::less<>>;
using IdViewSet = std::set<std::string_view>;

Status fail_consolidation(std::string_view message) {
  return std::unexpected(invalid_input(message));
}

// Both sides are widened before the subtraction, so the difference is exact when its range is
// checked.
Result<Amount> sub_amounts(Amount a, Amount b) {
  return safe_amount(static_cast<Wide>(a) - static_cast<Wide>(b));
}

// amount x rate / 1,000,000.
Result<Amount> at_rate(Amount amount, std::int64_t rate) {
  // A rate of 1,250,000 means 1.25, so 1,000 becomes 1,250. The product is formed in the wide type
  // because amount times rate can pass 64 bits even when the result fits.
  const Wide product = TAVORO_TRY(rate_fraction(static_cast<Wide>(amount) * rate, kRateOne));
  return safe_amount(product);
}

// The rate is informative and not bound to the money range; a blend far outside
// 64 bits (a tiny closing balance after a large opening one) saturates.
std::int64_t applied_rate(Amount translated, Amount local) {
  // The rate is worked back from the two amounts: 1,250 over 1,000 gives 1,250,000. A zero local
  // amount has no such rate and shows 0, even when the translated amount is not zero.
  if (local == 0) return 0;
  const auto rate = rate_fraction(static_cast<Wide>(translated) * kRateOne, local);
  // A rate that cannot be worked out must not stop the pass, so the error is swallowed here and
  // not passed on.
  if (!rate) return 0;
  constexpr Wide kLowest = std::numeric_limits<std::int64_t>::min();
  constexpr Wide kHighest = std::numeric_limits<std::int64_t>::max();
  return static_cast<std::int64_t>(std::clamp(*rate, kLowest, kHighest));
}

bool is_result_type(AccountType type) {
  return type == AccountType::Income || type == AccountType::Expense;
}

// Listed ids in their first order, each once: an account named twice is still one
// balance to take out.
std::vector<std::string_view> unique_ids(const std::vector<std::string>& ids) {
  // The views point into the caller's strings, so the list given must outlive the result.
  std::vector<std::string_view> out;
  IdViewSet seen;
  for (const auto& id : ids) {
    if (seen.insert(id).second) out.emplace_back(id);
  }
  return out;
}

// The elimination starts without lines. Callers fill in the sides and the difference once they are
// known, and may drop the whole record if no line was added.
Elimination new_elimination(std::string id, EliminationKind kind, std::string name) {
  Elimination elimination;
  elimination.id = std::move(id);
  elimination.kind = kind;
  elimination.name = std::move(name);
  return elimination;
}

// An account without rows counts as zero, so callers need not tell a missing balance from an empty
// one.
Amount balance_of(const AmountMap& balances, std::string_view account_id) {
  const auto found = balances.find(account_id);
  return found == balances.end() ? 0 : found->second;
}

// Several rows for one account add up to one balance, which starts at zero when its id is first
// met. An addition that fails leaves the map half filled, which does no harm as the whole pass
// ends with the error.
Status sum_rows(const std::vector<BalanceRow>& rows, AmountMap& balances) {
  TAVORO_TRY(check_input_size(rows.size(), kMaxFigureRows));
  for (const auto& row : rows) {
    Amount& balance = balances[row.account_id];
    balance = TAVORO_TRY(add_amounts(balance, row.signed_amount));
  }
  return {};
}

// One company as the pass works on it.
struct Company {
  // The pointers and views in a Company lead into the group setup and the figures given to run, so
  // both must stay alive and unchanged until the pass ends. Only the balances are its own.
  const GroupEntity* entity = nullptr;
  TranslationRates rates;
  std::vector<const ReportAccount*> chart;  // one per id; a later duplicate replaces
  std::map<std::string_view, const ReportAccount*> account_of;
  AmountMap opening;
  AmountMap closing;
  std::map<std::string_view, std::string_view> group_code_of;  // mapped accounts
  std::map<std::string_view, std::size_t> line_of;             // account id -> line index
};

// Holds the state of one pass. The same index names a company in companies_ and in
// pass_.companies, and index 0 is the parent. An object serves one run only, since run moves the
// result out and leaves the companies behind.
class Consolidator {
 public:
  Consolidator(const GroupSetup& setup, ConsolidationMode mode) : setup_(setup), mode_(mode) {}

  // The order of the loops matters. Translation must be done for all companies before any
  // elimination, because eliminate_holding reads the parent's lines as well as the company's own.
  // Posting must come before it too, because the non-controlling share uses the translation
  // difference that post_company works out. The holding loop starts at 1, as the parent is held by
  // no other company here. The first error ends the pass and no partial result comes back.
  Result<ConsolidationPass> run(const std::vector<CompanyFigures>& figures) {
    TAVORO_TRY(prepare(figures));
    for (std::size_t i = 0; i < companies_.size(); ++i) TAVORO_TRY(translate_company(i));
    for (std::size_t i = 0; i < companies_.size(); ++i) TAVORO_TRY(post_company(i));
    for (std::size_t i = 1; i < companies_.size(); ++i) TAVORO_TRY(eliminate_holding(i));
    for (const auto& pair : setup_.pairs) TAVORO_TRY(eliminate_pair(pair));
    return std::move(pass_);
  }

 private:
  // Companies are taken in the order of the setup, not of the figures, which is what puts the
  // parent at index 0. Figures for a company outside the setup are passed over; a company without
  // figures ends the pass.
  Status prepare(const std::vector<CompanyFigures>& figures) {
    TAVORO_TRY(check_input_size(figures.size(), kMaxGroupFigures));
    for (const auto& entity : setup_.entities) {
      const auto input = std::find_if(figures.begin(), figures.end(), [&](const auto& f) {
        return f.figures.entity_id == entity.id;
      });
      if (input == figures.end()) {
        return fail_consolidation("Open the books of " + entity.name + " to include its figures");
      }
      TAVORO_TRY(add_company(entity, *input));
    }
    for (const auto& mapping : setup_.mappings) {
      const auto found = company_index_.find(mapping.entity_id);
      // A mapping for a company outside the group is ignored.
      if (found == company_index_.end()) continue;
      // When an account is mapped twice, the first mapping stays.
      companies_[found->second].group_code_of.try_emplace(mapping.account_id, mapping.group_code);
    }
    return {};
  }

  Status add_company(const GroupEntity& entity, const CompanyFigures& input) {
    TAVORO_TRY(check_input_size(input.figures.accounts.size(), kMaxFigureRows));
    Company company;
    company.entity = &entity;
    company.rates = input.rates;
    for (const auto& account : input.figures.accounts) {
      // A repeated id takes the place of the earlier account without moving it: accounts A, B and
      // a second A give a chart of the second A, then B. Both the chart and account_of must
      // change, or the lines and the intercompany pairs would read different accounts.
      const auto [at, fresh] = company.account_of.try_emplace(account.id, &account);
      if (fresh) {
        company.chart.push_back(&account);
      } else {
        std::replace(company.chart.begin(), company.chart.end(), at->second, &account);
        at->second = &account;
      }
    }
    TAVORO_TRY(sum_rows(input.figures.opening, company.opening));
    TAVORO_TRY(sum_rows(input.figures.closing, company.closing));
    // The size before the push is the index the new company is about to get. The two vectors then
    // grow together, which keeps their indexes equal.
    company_index_.try_emplace(entity.id, companies_.size());
    companies_.push_back(std::move(company));
    pass_.companies.emplace_back().entity_id = entity.id;
    return {};
  }

  // An account without a mapping still gets a code, made of the unmapped prefix and the word for
  // its type, so its amount stays in the totals and unmapped accounts of one type share a code.
  std::string group_code(const Company& company, const ReportAccount& account) const {
    const auto found = company.group_code_of.find(account.id);
    if (found != company.group_code_of.end()) return std::string(found->second);
    return std::string(kUnmappedCodePrefix).append(account_type_word(account.type));
  }

  // The mode is an argument and not read from mode_, because pair_amount needs both the opening
  // and the current position within one pass.
  Result<Amount> translated(const Company& company, const ReportAccount& account,
                            ConsolidationMode mode) const {
    const TranslatedAmount amount =
        TAVORO_TRY(translate_account(account.type, balance_of(company.opening, account.id),
                                     balance_of(company.closing, account.id), company.rates, mode));
    return amount.translated;
  }

  // Step 1: the company's lines, by key, with its earnings brought forward.
  Status translate_company(std::size_t index) {
    Company& company = companies_[index];
    std::vector<TranslatedLine>& lines = pass_.companies[index].lines;
    Amount earlier_earnings = 0;
    for (const ReportAccount* account : company.chart) {
      const Amount opening = balance_of(company.opening, account->id);
      if (is_result_type(account->type)) {
        // Income and expense lines carry only the period's movement, and nothing in the opening
        // position. Their opening balances are gathered here in either mode, or the company's
        // lines would no longer sum to zero.
        earlier_earnings = TAVORO_TRY(add_amounts(earlier_earnings, opening));
      }
      const TranslatedAmount amount = TAVORO_TRY(translate_account(
          account->type, opening, balance_of(company.closing, account->id), company.rates, mode_));
      // Both amounts must be zero for a line to be dropped. Equity of 100 that was fully paid
      // back, with a historical rate of 2.0 and an average of 1.5, has a local amount of 0 but a
      // translated one of 200 - 150 = 50, and must stay.
      if (amount.local == 0 && amount.translated == 0) continue;
      lines.push_back({account->id, group_code(company, *account), account->code, account->name,
                       account->type, amount.local, applied_rate(amount.translated, amount.local),
                       amount.translated, false});
    }
    if (earlier_earnings != 0) {
      // These earnings come from earlier periods, so they take the opening rate and not the
      // average. The line is marked as brought forward so that later steps can tell it from an
      // account.
      const Amount amount = TAVORO_TRY(at_rate(earlier_earnings, company.rates.opening));
      lines.push_back({std::string(kEarningsBroughtForwardCode),
                       std::string(kEarningsBroughtForwardCode), "",
                       std::string(kEarningsBroughtForwardName), AccountType::Equity,
                       earlier_earnings, applied_rate(amount, earlier_earnings), amount, true});
    }
    std::stable_sort(lines.begin(), lines.end(),
                     [](const auto& a, const auto& b) { return code_less(a.key, b.key); });
    // The indexes are taken only after the sort, which moves the lines. The brought-forward line
    // is left out because its key is a group code, not an account id that a setup list should be
    // able to find.
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (!lines[i].brought_forward) company.line_of.emplace(lines[i].key, i);
    }
    return {};
  }

  // A code met for the first time gets one zero amount per company, so companies_ must be complete
  // before the first call.
  GroupCodeFigures& figures_of(std::string_view code) {
    auto found = pass_.codes.find(code);
    if (found == pass_.codes.end()) {
      found = pass_.codes.emplace(std::string(code), GroupCodeFigures{}).first;
      found->second.entity_amounts.assign(companies_.size(), 0);
    }
    return found->second;
  }

  // Lines mapped to one code add up in the company's amount, while each stays visible as a source
  // row of its own.
  Status post(std::size_t index, std::string_view code, SourceRow source) {
    GroupCodeFigures& figures = figures_of(code);
    Amount& amount = figures.entity_amounts[index];
    amount = TAVORO_TRY(add_amounts(amount, source.translated));
    figures.sources.push_back(std::move(source));
    return {};
  }

  // Step 2: the company's amounts per group code; what does not sum to zero after
  // translation is its translation difference.
  Status post_company(std::size_t index) {
    CompanyLines& company = pass_.companies[index];
    Amount total = 0;
    for (const auto& line : company.lines) {
      TAVORO_TRY(post(index, line.group_code,
                      {company.entity_id, line.key, line.account_code, line.account_name,
                       line.local, line.rate, line.translated}));
      // Rates differ between kinds of account, so lines that balance in local currency may not
      // balance once translated. Lines of 1,250 and -1,200 leave 50, and -50 goes to the
      // translation reserve to bring the company back to zero.
      total = TAVORO_TRY(add_amounts(total, line.translated));
    }
    if (total == 0) return {};
    company.translation_difference = -total;
    // The difference arises only in translation, so its local amount and rate are both 0.
    TAVORO_TRY(post(index, kTranslationReserveCode,
                    {company.entity_id, std::string(kTranslationReserveCode), "",
                     std::string(kTranslationDifferenceName), 0, 0, -total}));
    pass_.translation_total = TAVORO_TRY(add_amounts(pass_.translation_total, -total));
    return {};
  }

  // Each amount goes to two places, the code's elimination total and the elimination's own lines,
  // and the two must stay in step. A zero amount adds no line, which is how callers see that there
  // was nothing to eliminate. Amounts on one code are merged into one line, which may come to zero
  // and still stays.
  Status record(Elimination& elimination, std::string_view code, Amount amount) {
    if (amount == 0) return {};
    GroupCodeFigures& figures = figures_of(code);
    figures.eliminations = TAVORO_TRY(add_amounts(figures.eliminations, amount));
    auto& lines = elimination.lines;
    const auto line = std::find_if(lines.begin(), lines.end(),
                                   [code](const EliminationLine& l) { return l.code == code; });
    if (line == lines.end()) {
      lines.push_back({std::string(code), amount});
    } else {
      line->signed_amount = TAVORO_TRY(add_amounts(line->signed_amount, amount));
    }
    return {};
  }

  // Eliminates the company's lines for the listed accounts; their sum.
  Result<Amount> take_out(Elimination& elimination, std::size_t index,
                          const std::vector<std::string>& account_ids) {
    const Company& company = companies_[index];
    const auto& lines = pass_.companies[index].lines;
    Amount total = 0;
    // What is recorded is the opposite of each line, while the sum returned keeps the lines' own
    // sign. Capital of -600 is recorded as 600 and returned as -600.
    for (const std::string_view id : unique_ids(account_ids)) {
      const auto found = company.line_of.find(id);
      // An id without a line has nothing to take out: the account is either not in the books or
      // was dropped for being zero.
      if (found == company.line_of.end()) continue;
      const TranslatedLine& line = lines[found->second];
      TAVORO_TRY(record(elimination, line.group_code, -line.translated));
      total = TAVORO_TRY(add_amounts(total, line.translated));
    }
    return total;
  }

  // Step 3, for one company after the parent.
  Status eliminate_holding(std::size_t index) {
    const GroupEntity& entity = *companies_[index].entity;
    // Earnings from before the purchase take the historical rate, the one equity's opening balance
    // is translated at, so they can be set off against the price paid together with the capital.
    const Amount pre_acquisition =
        TAVORO_TRY(at_rate(entity.pre_acquisition_earnings, companies_[index].rates.historical));
    TAVORO_TRY(eliminate_investment(index, pre_acquisition));
    if (entity.ownership_bps < kWholeOwnershipBps) {
      TAVORO_TRY(eliminate_non_controlling(index, pre_acquisition));
    }
    return {};
  }

  // Replaces the parent's investment and the company's capital by goodwill and the outside share.
  // With 1,000 invested, capital of 600, earlier earnings of 200 and 80% owned, net assets are 800
  // and the parent's share is 640. Goodwill is 1,000 - 640 = 360 and the outside share 640 - 800 =
  // -160. The records are -1,000, 600, 200, 360 and -160, which sum to zero.
  Status eliminate_investment(std::size_t index, Amount pre_acquisition) {
    const GroupEntity& entity = *companies_[index].entity;
    Elimination elimination = new_elimination(
        "investment-" + entity.id, EliminationKind::Investment, "Investment in " + entity.name);
    // The investment stands in the parent's books, hence index 0; the capital below is in the
    // company's own.
    const Amount invested = TAVORO_TRY(take_out(elimination, 0, entity.investment_account_ids));
    const Amount taken_capital =
        TAVORO_TRY(take_out(elimination, index, entity.capital_account_ids));
    // Capital is a credit and so negative in the lines; it is turned round to be added to the
    // earlier earnings.
    const Amount capital = -taken_capital;
    TAVORO_TRY(record(elimination, kEarningsBroughtForwardCode, pre_acquisition));
    const Amount net_assets = TAVORO_TRY(add_amounts(capital, pre_acquisition));
    const Amount parent_share = TAVORO_TRY(apply_rate_bps(net_assets, entity.ownership_bps));
    const Amount goodwill = TAVORO_TRY(sub_amounts(invested, parent_share));
    // A price below the parent's share gives no goodwill asset. With 500 invested in place of
    // 1,000, the -140 goes to earnings brought forward and merges with the line already recorded
    // there.
    const std::string_view goodwill_code =
        goodwill >= 0 ? kGoodwillCode : kEarningsBroughtForwardCode;
    TAVORO_TRY(record(elimination, goodwill_code, goodwill));
    const Amount outside_share = TAVORO_TRY(sub_amounts(parent_share, net_assets));
    TAVORO_TRY(record(elimination, kNonControllingCode, outside_share));
    if (elimination.lines.empty()) return {};
    // The two sides add up to goodwill plus the outside share, 1,000 - 800 = 360 - 160, so with
    // outside shareholders the difference is not simply their sum.
    elimination.side_a = invested;
    elimination.side_b = -net_assets;
    elimination.difference = goodwill;
    elimination.difference_code = std::string(goodwill_code);
    pass_.eliminations.push_back(std::move(elimination));
    return {};
  }

  // Moves the outside shareholders' share of the company's other equity, earlier
  // earnings, translation difference and profit to "~nci".
  Status eliminate_non_controlling(std::size_t index, Amount pre_acquisition) {
    const GroupEntity& entity = *companies_[index].entity;
    const std::int64_t outside_bps = kWholeOwnershipBps - entity.ownership_bps;
    const CompanyLines& company = pass_.companies[index];
    // Capital is kept out of the shares below because eliminate_investment has already taken it
    // out and given the outside shareholders their part.
    const auto capital_ids = unique_ids(entity.capital_account_ids);
    const IdViewSet capital(capital_ids.begin(), capital_ids.end());
    Elimination elimination = new_elimination("nci-" + entity.id, EliminationKind::NonControlling,
                                              "Non-controlling share of " + entity.name);
    Amount moved = 0;
    Amount profit = 0;
    Amount brought_forward = 0;
    // The outside part of a balance is taken off its code and added to moved. Equity of -500 with
    // 20% outside gives a part of -100, so 100 is recorded and -100 goes to the non-controlling
    // code at the end.
    const auto move_share = [&](std::string_view code, Amount amount) -> Result<Amount> {
      const Amount outside_amount = TAVORO_TRY(apply_rate_bps(amount, outside_bps));
      const Amount share = -outside_amount;
      TAVORO_TRY(record(elimination, code, share));
      moved = TAVORO_TRY(add_amounts(moved, share));
      return share;
    };
    for (const auto& line : company.lines) {
      if (line.brought_forward) {
        brought_forward = TAVORO_TRY(add_amounts(brought_forward, line.translated));
      } else if (line.type == AccountType::Equity && !capital.contains(line.key)) {
        TAVORO_TRY(move_share(line.group_code, line.translated));
      } else if (is_result_type(line.type)) {
        // Income is negative and expenses positive in the lines, so subtracting them gives a
        // profit above zero: income of -900 and expenses of 400 make 500.
        profit = TAVORO_TRY(sub_amounts(profit, line.translated));
      }
    }
    // The pre-acquisition earnings were already set off with the investment, so only what was
    // earned since is shared. Earnings of -300 brought forward with 200 from before the purchase
    // leave -100, of which 20% is -20.
    const Amount earlier_earnings = TAVORO_TRY(add_amounts(brought_forward, pre_acquisition));
    TAVORO_TRY(move_share(kEarningsBroughtForwardCode, earlier_earnings));
    const Amount reserve_share =
        TAVORO_TRY(move_share(kTranslationReserveCode, company.translation_difference));
    pass_.nci_reserve_total = TAVORO_TRY(add_amounts(pass_.nci_reserve_total, reserve_share));
    // The outside part of the profit goes to a code of its own and leaves the income and expense
    // lines whole. A profit of 500 with 20% outside gives 100, and a loss gives a negative share.
    const Amount profit_share = TAVORO_TRY(apply_rate_bps(profit, outside_bps));
    TAVORO_TRY(record(elimination, kNonControllingProfitCode, profit_share));
    pass_.nci_profit_total = TAVORO_TRY(add_amounts(pass_.nci_profit_total, profit_share));
    const Amount outside_total = TAVORO_TRY(add_amounts(moved, profit_share));
    // The counter-entry of everything above, so that the elimination as a whole sums to zero.
    TAVORO_TRY(record(elimination, kNonControllingCode, -outside_total));
    if (!elimination.lines.empty()) pass_.eliminations.push_back(std::move(elimination));
    return {};
  }

  // A dividend is the period's movement: income and expenses already are one, the
  // other accounts lose their opening balance; in the opening position there is none.
  Result<Amount> pair_amount(const Company& company, const ReportAccount& account,
                             PairKind kind) const {
    // The other kinds of pair set off the balance as it stands in the position being consolidated.
    if (kind != PairKind::Dividend) return translated(company, account, mode_);
    if (mode_ == ConsolidationMode::Opening) return 0;
    const Amount current = TAVORO_TRY(translated(company, account, ConsolidationMode::Current));
    if (is_result_type(account.type)) return current;
    // Each position is translated at its own rates before the two are subtracted. Equity of 100
    // that grows by 40, at a historical rate of 2.0 and an average of 1.5, gives 260 - 200 = 60,
    // the movement alone at the average rate.
    const Amount opening = TAVORO_TRY(translated(company, account, ConsolidationMode::Opening));
    return sub_amounts(current, opening);
  }

  Result<Amount> take_out_side(Elimination& elimination, const IntercompanyPair& pair,
                               const PairSide& side) {
    const auto found = company_index_.find(side.entity_id);
    if (found == company_index_.end()) {
      return std::unexpected(invalid_input(pair.name + " names a company outside the group"));
    }
    const Company& company = companies_[found->second];
    // A dividend in the books of a company other than the parent counts only for the share the
    // group owns. With 80% owned, 800 of a dividend of 1,000 is set off and 200 stays. The
    // parent's own side counts in full.
    const bool weighted = pair.kind == PairKind::Dividend && found->second != 0;
    const std::int64_t weight_bps = weighted ? company.entity->ownership_bps : kWholeOwnershipBps;
    Amount total = 0;
    for (const std::string_view id : unique_ids(side.account_ids)) {
      // Looked up among the accounts and not the lines, so an account with a zero balance passes
      // while an unknown id is an error. take_out is more lenient and skips both.
      const auto account = company.account_of.find(id);
      if (account == company.account_of.end()) {
        return std::unexpected(invalid_input(
            pair.name + " names an account that is not in the books of " + company.entity->name));
      }
      const Amount amount = TAVORO_TRY(pair_amount(company, *account->second, pair.kind));
      const Amount share = TAVORO_TRY(apply_rate_bps(amount, weight_bps));
      total = TAVORO_TRY(add_amounts(total, share));
      TAVORO_TRY(record(elimination, group_code(company, *account->second), -share));
    }
    return total;
  }

  // Step 4: the pair is recorded even when nothing was set off.
  Status eliminate_pair(const IntercompanyPair& pair) {
    Elimination elimination =
        new_elimination("pair-" + pair.id, EliminationKind::Intercompany, pair.name);
    elimination.pair_kind = pair.kind;
    elimination.side_a = TAVORO_TRY(take_out_side(elimination, pair, pair.a));
    elimination.side_b = TAVORO_TRY(take_out_side(elimination, pair, pair.b));
    // The sides carry opposite signs, so adding them leaves what does not match. A receivable of
    // 500 against a payable of -480 leaves 20, and the records -500, 480 and 20 sum to zero.
    elimination.difference = TAVORO_TRY(add_amounts(elimination.side_a, elimination.side_b));
    // A difference between balances or loans belongs in the balance sheet, one from any other kind
    // of pair in profit and loss. A code named by the pair itself comes before both.
    const bool balance_sheet_pair = pair.kind == PairKind::Balances || pair.kind == PairKind::Loan;
    elimination.difference_code =
        pair.difference_code ? *pair.difference_code
                             : std::string(balance_sheet_pair ? kIntercompanyDifferenceCode
                                                              : kIntercompanyDifferencePlCode);
    TAVORO_TRY(record(elimination, *elimination.difference_code, elimination.difference));
    pass_.eliminations.push_back(std::move(elimination));
    return {};
  }

  // Held by reference, and the companies keep pointers and views into it, so the setup must
  // outlive the pass.
  const GroupSetup& setup_;
  ConsolidationMode mode_;
  std::vector<Company> companies_;
  std::map<std::string_view, std::size_t> company_index_;
  ConsolidationPass pass_;
};

}  // namespace

Result<TranslatedAmount> translate_account(AccountType type, Amount opening, Amount closing,
                                           const TranslationRates& rates, ConsolidationMode mode) {
  // Assets and liabilities take the rate of the position's date on the whole balance, income and
  // expenses the average rate on the movement alone. Equity mixes the two: its opening balance
  // keeps the historical rate and only the movement takes the average.
  const bool balance = type == AccountType::Asset || type == AccountType::Liability;
  if (mode == ConsolidationMode::Opening) {
    // Earlier results are no longer income or expense in the opening position; translate_company
    // carries them in the brought-forward line.
    if (is_result_type(type)) return TranslatedAmount{};
    const std::int64_t rate = balance ? rates.opening : rates.historical;
    const Amount translated = TAVORO_TRY(at_rate(opening, rate));
    return TranslatedAmount{opening, translated};
  }
  if (balance) {
    const Amount translated = TAVORO_TRY(at_rate(closing, rates.closing));
    return TranslatedAmount{closing, translated};
  }
  const Amount movement = TAVORO_TRY(sub_amounts(closing, opening));
  const Amount moved = TAVORO_TRY(at_rate(movement, rates.average));
  if (is_result_type(type)) return TranslatedAmount{movement, moved};
  // With 1,000 at the opening and 1,200 at the close, a historical rate of 2.0 and an average of
  // 1.5, this gives 2,000 + 300 = 2,300. The local amount returned is still the closing balance of
  // 1,200.
  const Amount held = TAVORO_TRY(at_rate(opening, rates.historical));
  const Amount translated = TAVORO_TRY(add_amounts(held, moved));
  return TranslatedAmount{closing, translated};
}

Result<ConsolidationPass> consolidate_figures(const GroupSetup& setup,
                                              const std::vector<CompanyFigures>& companies,
                                              ConsolidationMode mode) {
  // A new Consolidator for each call, so nothing carries over from one pass to the next.
  return Consolidator(setup, mode).run(companies);
}

}  // namespace tavoro::core
