// Group consolidation arithmetic: the group set-up and its rules, translation of
// each company's figures into the group currency, their mapping onto the group
// chart, and the eliminations between the companies (investment and capital,
// non-controlling interest, intercompany pairs). Signed minor units, debit positive.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/account_type.hpp"
#include "core/json.hpp"
#include "core/money.hpp"
#include "core/report_rows.hpp"

namespace tavoro::core {

enum class CashFlowSection { Cash, Operating, Investing, Financing };
enum class PairKind { Balances, Trading, Loan, Dividend };
enum class EliminationKind { Intercompany, Investment, NonControlling };
// Current: the period's closing position and its movements; opening: the position
// at the day before the period starts.
enum class ConsolidationMode { Current, Opening };

std::string_view cash_flow_section_word(CashFlowSection section);
std::optional<CashFlowSection> parse_cash_flow_section(std::string_view word);
std::string_view pair_kind_word(PairKind kind);
std::optional<PairKind> parse_pair_kind(std::string_view word);
std::string_view elimination_kind_word(EliminationKind kind);

// ---- The set-up -------------------------------------------------------------

struct GroupBook {
  std::string mode;  // "device" or "cloud"
  std::string id;
};

struct GroupEntity {
  std::string id;
  std::string name;
  std::string currency;
  std::uint32_t ownership_bps = 0;
  std::optional<GroupBook> book;                    // absent for the parent
  std::vector<std::string> investment_account_ids;  // in the parent's book
  std::vector<std::string> capital_account_ids;     // in this company's book
  Amount pre_acquisition_earnings = 0;              // in this company's currency
};

struct GroupAccount {
  std::string code;
  std::string name;
  AccountType type = AccountType::Asset;
  CashFlowSection cash_flow = CashFlowSection::Operating;
};

struct AccountMapping {
  std::string entity_id;
  std::string account_id;
  std::string group_code;
};

struct PairSide {
  std::string entity_id;
  std::vector<std::string> account_ids;
};

struct IntercompanyPair {
  std::string id;
  std::string name;
  PairKind kind = PairKind::Balances;
  PairSide a;
  PairSide b;
  std::optional<std::string> difference_code;
};

// The first entity is the parent.
struct GroupSetup {
  std::string name;
  std::string currency;
  std::vector<GroupEntity> entities;
  std::vector<GroupAccount> accounts;
  std::vector<AccountMapping> mappings;
  std::vector<IntercompanyPair> pairs;
};

inline constexpr std::uint64_t kMaxGroupAccounts = 2'000;
inline constexpr std::uint64_t kMaxGroupMappings = 100'000;
inline constexpr std::uint64_t kMaxGroupPairs = 200;
inline constexpr std::uint64_t kMaxEntityAccountLinks = 50;  // investment, capital, pair side
inline constexpr std::uint32_t kWholeOwnershipBps = 10'000;

// The first broken rule, as INVALID_INPUT with its sentence.
Status check_group_setup(const GroupSetup& setup);

// ---- A company's figures and rates --------------------------------------------

struct BalanceRow {
  std::string account_id;
  Amount signed_amount = 0;
};

struct EntityFigures {
  std::string entity_id;
  std::string currency;
  std::vector<ReportAccount> accounts;  // the company's chart
  std::vector<BalanceRow> opening;      // at the day before the period starts
  std::vector<BalanceRow> closing;      // at the period's end
};

// Fixed point with six decimals.
inline constexpr std::int64_t kRateOne = 1'000'000;

struct TranslationRates {
  std::int64_t closing = kRateOne;
  std::int64_t average = kRateOne;
  std::int64_t opening = kRateOne;
  std::int64_t historical = kRateOne;
};

struct CompanyFigures {
  EntityFigures figures;
  TranslationRates rates;
};

inline constexpr std::uint64_t kMaxGroupFigures = 50;
inline constexpr std::uint64_t kMaxFigureRows = 100'000;  // accounts, opening, closing each

struct TranslatedAmount {
  Amount local = 0;
  Amount translated = 0;
};

// One account into the group currency: assets and liabilities at the closing (or
// opening) rate, equity at the historical rate plus its movement at the average
// rate, income and expenses (movements only) at the average rate.
Result<TranslatedAmount> translate_account(AccountType type, Amount opening, Amount closing,
                                           const TranslationRates& rates, ConsolidationMode mode);

// ---- The result of one pass ---------------------------------------------------

// The engine's own group codes; a group account's code never contains "~".
inline constexpr std::string_view kEarningsBroughtForwardCode = "~rebf";
inline constexpr std::string_view kTranslationReserveCode = "~reserve";
inline constexpr std::string_view kNonControllingCode = "~nci";
inline constexpr std::string_view kNonControllingProfitCode = "~nciprofit";
inline constexpr std::string_view kGoodwillCode = "~goodwill";
inline constexpr std::string_view kIntercompanyDifferenceCode = "~icdiff";
inline constexpr std::string_view kIntercompanyDifferencePlCode = "~icdiffpl";
inline constexpr std::string_view kUnmappedCodePrefix = "~unmapped_";

struct EliminationLine {
  std::string code;
  Amount signed_amount = 0;
};

struct Elimination {
  std::string id;
  EliminationKind kind = EliminationKind::Intercompany;
  std::string name;
  std::optional<PairKind> pair_kind;
  Amount side_a = 0;
  Amount side_b = 0;
  Amount difference = 0;
  std::optional<std::string> difference_code;
  std::vector<EliminationLine> lines;  // one per code, in order of first use
};

// One account of a company (or its earnings brought forward) in the group currency.
struct TranslatedLine {
  std::string key;  // the account id, or "~rebf" for the earnings brought forward
  std::string group_code;
  std::string account_code;  // empty for the earnings brought forward
  std::string account_name;
  AccountType type = AccountType::Asset;
  Amount local = 0;
  std::int64_t rate = 0;  // as applied: translated x 1,000,000 / local; 0 when local is 0
  Amount translated = 0;
  bool brought_forward = false;
};

struct CompanyLines {
  std::string entity_id;
  std::vector<TranslatedLine> lines;  // by key, byte-wise
  Amount translation_difference = 0;  // what the company put on "~reserve"
};

struct SourceRow {
  std::string entity_id;
  std::string account_id;
  std::string code;
  std::string name;
  Amount local = 0;
  std::int64_t rate = 0;
  Amount translated = 0;
};

struct GroupCodeFigures {
  std::vector<Amount> entity_amounts;  // one per company, in set-up order
  Amount eliminations = 0;
  std::vector<SourceRow> sources;
};

struct ConsolidationPass {
  std::vector<CompanyLines> companies;                         // set-up order
  std::map<std::string, GroupCodeFigures, std::less<>> codes;  // ascending code
  std::vector<Elimination> eliminations;                       // in the order made
  Amount translation_total = 0;  // booked to "~reserve" for the companies' differences
  Amount nci_reserve_total = 0;  // booked to "~reserve" for the outside shareholders
  Amount nci_profit_total = 0;   // booked to "~nciprofit"
};

// Translates, maps and eliminates. companies holds each set-up company's figures
// and rates; each set-up company takes the first entry with its id, and a company
// without one fails with "Open the books of {} to include its figures".
Result<ConsolidationPass> consolidate_figures(const GroupSetup& setup,
                                              const std::vector<CompanyFigures>& companies,
                                              ConsolidationMode mode);

// ---- Lines of the group statements --------------------------------------------

struct GroupCodeInfo {
  std::string name;
  AccountType type = AccountType::Asset;
  CashFlowSection cash_flow = CashFlowSection::Operating;
};

// A chart code, then an engine code; any other code names itself, asset, operating.
GroupCodeInfo describe_group_code(const std::vector<GroupAccount>& chart, std::string_view code);

struct EntityAmount {
  std::string entity_id;
  Amount signed_amount = 0;
};

struct ConsolidatedLine {
  std::string code;
  std::string name;
  AccountType type = AccountType::Asset;
  CashFlowSection cash_flow = CashFlowSection::Operating;
  Amount signed_amount = 0;            // companies' amounts plus eliminations
  Amount amount = 0;                   // on the normal side of the type
  std::vector<EntityAmount> entities;  // companies with a non-zero amount
  Amount eliminations = 0;
  std::vector<SourceRow> sources;
};

Result<ConsolidatedLine> consolidated_line(const ConsolidationPass& pass,
                                           const std::vector<GroupAccount>& chart,
                                           std::string_view code);

// The line of every code of the pass, ordered by type, then code.
Result<std::vector<ConsolidatedLine>> consolidated_lines(const ConsolidationPass& pass,
                                                         const std::vector<GroupAccount>& chart);

struct GroupSection {
  std::vector<ConsolidatedLine> lines;
  Amount total = 0;
};

// The lines of one type whose signed amount is not zero, in the order given, and
// the sum of their amounts.
Result<GroupSection> group_section(const std::vector<ConsolidatedLine>& lines, AccountType type);

Json to_json(const Elimination& elimination);
Json to_json(const ConsolidatedLine& line);

}  // namespace tavoro::core
