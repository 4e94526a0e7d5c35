// Matching a large statement against a realistic rule book: 10,000 lines and
// 200 rules, one in ten of them a pattern rule. Most lines fall through many
// rules before they match or not, which is the costly path.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/bank_rules.hpp"

namespace tavoro::core {
namespace {

constexpr std::size_t kLineCount = 10'000;
constexpr std::size_t kRuleCount = 200;

// A fixed linear congruential sequence keeps every run on the same data.
struct Sequence {
  std::uint64_t state = 0x2545F4914F6CDD1DULL;
  std::uint32_t next(std::uint32_t bound) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<std::uint32_t>((state >> 33) % bound);
  }
};

const std::vector<std::string> kPayees = {"SUPERMART", "KPLC TOKENS", "NAIROBI WATER", "SAFARICOM",
                                          "JOHN DOE",  "ACME LTD",    "CITY RENTALS",  "FUEL STOP",
                                          "PAYROLL",   "KRA"};
const std::vector<std::string> kKinds = {"POS PURCHASE", "MPESA PAYMENT TO", "TRANSFER FROM",
                                         "PAYBILL", "ATM WITHDRAWAL"};

std::vector<RuleLine> make_lines() {
  Sequence seq;
  std::vector<RuleLine> lines;
  lines.reserve(kLineCount);
  for (std::size_t i = 0; i < kLineCount; ++i) {
    RuleLine l;
    l.description = kKinds[seq.next(static_cast<std::uint32_t>(kKinds.size()))] + "  " +
                    kPayees[seq.next(static_cast<std::uint32_t>(kPayees.size()))] + " REF " +
                    std::to_string(100'000 + seq.next(900'000));
    if (seq.next(3) == 0) l.counterparty = "Branch " + std::to_string(seq.next(50));
    l.source = seq.next(2) == 0 ? "equity_csv" : "mpesa_statement";
    l.amount = static_cast<Amount>(seq.next(2'000'000)) - 1'000'000;
    lines.push_back(std::move(l));
  }
  return lines;
}

std::vector<BankRule> make_rules() {
  Sequence seq;
  std::vector<BankRule> rules;
  rules.reserve(kRuleCount);
  for (std::size_t i = 0; i < kRuleCount; ++i) {
    BankRule r;
    r.priority = static_cast<std::int64_t>(seq.next(5)) * 25;
    // Most rules name payees no line has, so lines walk far down the list.
    const std::string payee = "PAYEE " + std::to_string(i);
    if (i % 10 == 0) {
      r.match.description_regex = "^(pos|paybill)\\s+" + std::to_string(i) + "\\b";
    } else if (i % 10 == 1) {
      r.match.description_regex = "ref 9\\d{4}" + std::to_string(i % 10);
      r.match.direction = RuleDirection::Out;
    } else {
      r.match.description_includes = std::vector<std::string>{payee, payee + " LTD"};
      r.match.min_abs_amount = 1'000;
    }
    if (i % 7 == 0) r.match.sources = std::vector<std::string>{"equity_csv"};
    rules.push_back(std::move(r));
  }
  // A few rules that real lines do hit, at the lowest priority.
  rules[kRuleCount - 1].match = RuleMatch{};
  rules[kRuleCount - 1].match.description_includes = std::vector<std::string>{"KPLC"};
  rules[kRuleCount - 1].priority = 0;
  return rules;
}

void BM_MatchBankRules(benchmark::State& state) {
  const std::vector<RuleLine> lines = make_lines();
  const std::vector<BankRule> rules = make_rules();
  for (auto _ : state) {
    auto result = match_bank_rules(lines, rules);
    benchmark::DoNotOptimize(result);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kLineCount));
}
BENCHMARK(BM_MatchBankRules)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tavoro::core
