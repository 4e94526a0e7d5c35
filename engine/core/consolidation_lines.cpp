// The lines of the group statements: each group code's name, type and cash-flow
// section, its consolidated figure, and the sections of one type; with the JSON of
// consolidated lines and eliminations.
#include "core/consolidation.hpp"

#include <algorithm>
#include <array>

#include <nlohmann/json.hpp>

#include "core/ordering.hpp"
#include "core/result.hpp"

namespace tavoro::core {
namespace {

// One built-in code with the name, type and cash flow section its line gets. The text members are
// views, so an entry may only point at text that lives as long as the program, as the header's
// constants and the literals below do.
struct EngineCode {
  std::string_view code;
  std::string_view name;
  AccountType type;
  CashFlowSection cash_flow;
};

using T = AccountType;
using S = CashFlowSection;

// The size is written out: a thirteenth entry needs a new count to compile, and a count above the
// entries leaves blank ones at the end. The last five codes are spelled in full, so a change to
// kUnmappedCodePrefix has to be repeated here or those codes fall through to the self-named
// fallback in describe.
constexpr std::array<EngineCode, 12> kEngineCodes{{
    {kEarningsBroughtForwardCode, "Earnings before this period", T::Equity, S::Financing},
    {kTranslationReserveCode, "Translation reserve", T::Equity, S::Financing},
    {kNonControllingCode, "Non-controlling interest", T::Equity, S::Financing},
    {kNonControllingProfitCode, "Profit for the period, non-controlling share", T::Equity,
     S::Financing},
    {kGoodwillCode, "Goodwill", T::Asset, S::Investing},
    {kIntercompanyDifferenceCode, "Intercompany differences", T::Asset, S::Operating},
    {kIntercompanyDifferencePlCode, "Intercompany differences", T::Expense, S::Operating},
    {"~unmapped_asset", "Unmapped assets", T::Asset, S::Operating},
    {"~unmapped_liability", "Unmapped liabilities", T::Liability, S::Operating},
    {"~unmapped_equity", "Unmapped equity", T::Equity, S::Financing},
    {"~unmapped_income", "Unmapped income", T::Income, S::Operating},
    {"~unmapped_expense", "Unmapped expenses", T::Expense, S::Operating},
}};

using ChartIndex = std::map<std::string_view, const GroupAccount*>;

// Keys are views of the accounts' codes and values point into the vector, so the chart must
// outlive the index and stay unchanged meanwhile. For a repeated code, try_emplace keeps the first
// account, the same one the scan in describe_group_code finds.
ChartIndex index_chart(const std::vector<GroupAccount>& chart) {
  ChartIndex index;
  for (const auto& account : chart) index.try_emplace(account.code, &account);
  return index;
}

// The chart is asked first. A chart that passed check_group_setup has no "~" in its codes, so it
// cannot hide a built-in one. A code found in neither place, say "4000", becomes an operating
// asset named "4000" instead of an error.
GroupCodeInfo describe(const ChartIndex& chart, std::string_view code) {
  if (const auto found = chart.find(code); found != chart.end()) {
    const GroupAccount& account = *found->second;
    return {account.name, account.type, account.cash_flow};
  }
  for (const auto& engine_code : kEngineCodes) {
    if (engine_code.code == code) {
      return {std::string(engine_code.name), engine_code.type, engine_code.cash_flow};
    }
  }
  return {std::string(code), AccountType::Asset, CashFlowSection::Operating};
}

// A code the pass does not hold still gives a line, described as usual with zero figures. With
// eliminations of -100 and company amounts of 700, 0 and -200, the signed amount is 400 and two
// companies are listed.
Result<ConsolidatedLine> line_of(const ConsolidationPass& pass, const ChartIndex& chart,
                                 std::string_view code) {
  GroupCodeInfo info = describe(chart, code);
  ConsolidatedLine line;
  line.code = std::string(code);
  line.name = std::move(info.name);
  line.type = info.type;
  line.cash_flow = info.cash_flow;
  const auto found = pass.codes.find(code);
  if (found != pass.codes.end()) {
    const GroupCodeFigures& figures = found->second;
    line.eliminations = figures.eliminations;
    line.signed_amount = figures.eliminations;
    // Position i links an amount to its company, since both lists are in set-up order; reordering
    // one alone would credit amounts to the wrong company. The double bound stops at the shorter
    // list.
    for (std::size_t i = 0; i < figures.entity_amounts.size() && i < pass.companies.size(); ++i) {
      const Amount amount = figures.entity_amounts[i];
      if (amount == 0) continue;
      line.signed_amount = TAVORO_TRY(add_amounts(line.signed_amount, amount));
      line.entities.push_back({pass.companies[i].entity_id, amount});
    }
    line.sources = figures.sources;
  }
  // Converted once from the finished sum, so the companies' entries and the eliminations stay in
  // signed form.
  line.amount = TAVORO_TRY(normal_side_amount(line.type, line.signed_amount));
  return line;
}

Json optional_text(const std::optional<std::string>& text) {
  return text ? Json(*text) : Json(nullptr);
}

}  // namespace

// A single lookup scans the chart directly instead of building an index. The empty index passed on
// leaves describe just the built-in table and the fallback.
GroupCodeInfo describe_group_code(const std::vector<GroupAccount>& chart, std::string_view code) {
  for (const auto& account : chart) {
    if (account.code == code) return {account.name, account.type, account.cash_flow};
  }
  return describe(ChartIndex{}, code);
}

Result<ConsolidatedLine> consolidated_line(const ConsolidationPass& pass,
                                           const std::vector<GroupAccount>& chart,
                                           std::string_view code) {
  // The temporary index lives until line_of has returned, and the line owns copies of its texts,
  // so nothing in the result refers to the chart.
  return line_of(pass, index_chart(chart), code);
}

Result<std::vector<ConsolidatedLine>> consolidated_lines(const ConsolidationPass& pass,
                                                         const std::vector<GroupAccount>& chart) {
  // Built once for the whole pass, so the chart is not walked again for each code.
  const ChartIndex index = index_chart(chart);
  std::vector<ConsolidatedLine> lines;
  lines.reserve(pass.codes.size());
  for (const auto& entry : pass.codes) {
    ConsolidatedLine line = TAVORO_TRY(line_of(pass, index, entry.first));
    lines.push_back(std::move(line));
  }
  sort_group_lines(lines);
  return lines;
}

Result<GroupSection> group_section(const std::vector<ConsolidatedLine>& lines, AccountType type) {
  GroupSection section;
  for (const auto& line : lines) {
    // Lines netting to zero drop out even when companies and eliminations hold amounts that
    // cancel, such as 500 and -500.
    if (line.type != type || line.signed_amount == 0) continue;
    // Adds the normal-side amounts, not the signed ones: 300 and -50 give a total of 250. A failed
    // addition ends the call without a partial section.
    section.total = TAVORO_TRY(add_amounts(section.total, line.amount));
    section.lines.push_back(line);
  }
  return section;
}

Json to_json(const Elimination& elimination) {
  Json lines = Json::array();
  for (const auto& line : elimination.lines) {
    lines.push_back(Json{{"code", line.code}, {"signed", line.signed_amount}});
  }
  // An absent pair kind is written as null, so the key is present for eliminations that come from
  // no pair.
  const Json pair_kind =
      elimination.pair_kind ? Json(pair_kind_word(*elimination.pair_kind)) : Json(nullptr);
  return Json{{"id", elimination.id},
              {"kind", elimination_kind_word(elimination.kind)},
              {"name", elimination.name},
              {"pairKind", pair_kind},
              {"sideA", elimination.side_a},
              {"sideB", elimination.side_b},
              {"difference", elimination.difference},
              {"differenceCode", optional_text(elimination.difference_code)},
              {"lines", std::move(lines)}};
}

Json to_json(const ConsolidatedLine& line) {
  Json entities = Json::array();
  for (const auto& entity : line.entities) {
    entities.push_back(Json{{"entityId", entity.entity_id}, {"signed", entity.signed_amount}});
  }
  Json sources = Json::array();
  for (const auto& source : line.sources) {
    // Here "signed" carries the translated amount and "local" the company's own. The rate stays a
    // scaled integer: 1250000 means 1.25.
    sources.push_back(Json{{"entityId", source.entity_id},
                           {"accountId", source.account_id},
                           {"code", source.code},
                           {"name", source.name},
                           {"local", source.local},
                           {"rate", source.rate},
                           {"signed", source.translated}});
  }
  return Json{{"code", line.code},
              {"name", line.name},
              {"type", account_type_word(line.type)},
              {"cashFlow", cash_flow_section_word(line.cash_flow)},
              {"signed", line.signed_amount},
              {"amount", line.amount},
              {"entities", std::move(entities)},
              {"eliminations", line.eliminations},
              {"sources", std::move(sources)}};
}

}  // namespace tavoro::core
