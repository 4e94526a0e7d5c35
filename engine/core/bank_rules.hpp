// The pure rules behind bank statements: matching categorisation rules against
// statement lines, the phrase a learned rule is built on, the duplicate key of an
// imported line, the date order of a statement's lines and its closing balance.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/arg_record.hpp"
#include "core/error.hpp"
#include "core/json.hpp"
#include "core/money.hpp"

namespace tavoro::core {

inline constexpr std::size_t kMaxRuleLines = 100'000;
inline constexpr std::size_t kMaxBankRules = 10'000;
inline constexpr std::size_t kMaxRuleListEntries = 100;
inline constexpr std::size_t kMaxRuleSourceBytes = 256;
inline constexpr std::size_t kMaxRuleIncludeBytes = 4'096;
inline constexpr std::size_t kMaxRulePatternUtf16Units = 200;
inline constexpr std::size_t kMaxRulePatternProgramBytes = 1'048'576;
inline constexpr std::size_t kMaxStatementTextBytes = 1'048'576;
inline constexpr std::size_t kMaxStatementReferenceBytes = 4'096;
inline constexpr std::size_t kMaxStatementLines = 100'000;
// The refusal of a statement of more lines, by the import and where it is read.
inline constexpr std::string_view kTooManyStatementLines =
    "Import at most 100,000 lines at a time. Split the file and try again.";
inline constexpr std::size_t kDefaultPhraseWords = 3;
inline constexpr std::size_t kMaxPhraseWords = 100;
inline constexpr std::int64_t kLearnedRulePriority = 100;

enum class RuleDirection { In, Out };

// The condition of a rule, stored as `match_json`; an absent field imposes nothing.
struct RuleMatch {
  std::optional<std::vector<std::string>> description_includes;
  std::optional<std::string> description_regex;
  std::optional<RuleDirection> direction;
  std::optional<Amount> min_abs_amount;
  std::optional<Amount> max_abs_amount;
  std::optional<std::vector<std::string>> sources;

  bool operator==(const RuleMatch&) const = default;
};

struct BankRule {
  RuleMatch match;
  std::int64_t priority = 0;
};

// What matching reads of a statement line.
struct RuleLine {
  std::string description;
  std::optional<std::string> counterparty;
  std::string source;  // the line's importer name
  Amount amount = 0;
};

// One entry per line, in line order: the position of the line's rule in `rules`
// as given, or none. Size limits fail the whole call with INVALID_INPUT; an
// unsafe pattern only disables its own rule.
Result<std::vector<std::optional<std::size_t>>> match_bank_rules(std::span<const RuleLine> lines,
                                                                 std::span<const BankRule> rules);

// True when the pattern passes every safety check and compiles ("(?i)" prefixed)
// within the compiled-size limit. Exposed so the rule commands can warn early.
bool rule_pattern_usable(std::string_view pattern);

enum class StopWords { Keep, Skip };

// A short phrase from a line's text for a learned rule, or none. `most_words`
// defaults to 3; 0 gives none; above 100 fails.
Result<std::optional<std::string>> derive_rule_phrase(std::string_view text,
                                                      std::optional<std::size_t> most_words,
                                                      StopWords stop_words);

struct ImportLine {
  std::string source;
  std::string date;  // "YYYY-MM-DD", already read as a date
  std::string description;
  Amount amount = 0;
  std::optional<Amount> balance;  // the running balance printed on the statement
  std::optional<std::string> reference;
  std::optional<std::uint32_t> occurrence;  // numbers repeated identical lines in one file
};

Result<std::string> statement_line_fingerprint(const ImportLine& line);

struct BalanceLine {
  std::optional<Amount> balance;
  std::string date;  // "YYYY-MM-DD"
  Amount amount = 0;
};

// The positions of the lines in date order; where dates tie, the running
// balances decide between file order and reverse file order.
Result<std::vector<std::size_t>> order_statement_lines(std::span<const BalanceLine> lines);

// The balance of the last line in date order, or none.
Result<std::optional<Amount>> statement_closing_balance(std::span<const BalanceLine> lines);

// `match_json` as stored: an object with the members descriptionIncludes,
// descriptionRegex, direction, minAbsAmount, maxAbsAmount and sources, each
// optional (null means absent). Anything else is INVALID_INPUT.
Result<RuleMatch> rule_match_from_json(const Json& value);
// A rule's condition given by a caller: the object form or the list of the six
// values in member order; unknown members are refused or ignored as the caller's
// record conventions say.
Result<RuleMatch> read_rule_match(const Json& value, UnknownMembers unknown);
Json rule_match_to_json(const RuleMatch& match);

}  // namespace tavoro::core
