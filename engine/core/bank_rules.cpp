// Bank-line rules and statement lines: rule matching (with the pattern safety
// checks), learned-rule phrases, import fingerprints and statement line order.
// Every limit fails the whole call; nothing here keeps state between calls.
#include "core/bank_rules.hpp"

#include <algorithm>
#include <array>
#include <numeric>
#include <utility>

#include <nlohmann/json.hpp>

#include "core/arg_record.hpp"
#include "core/pattern.hpp"
#include "core/result.hpp"
#include "core/unicode_text.hpp"

namespace tavoro::core {
namespace {

// ---- pattern safety -------------------------------------------------------

// A quantified group that itself holds a quantifier, an alternation or another
// group: the shapes that blow up backtracking engines, refused for every engine
// so a rule behaves the same wherever it runs.
bool has_nested_quantifier(std::string_view pattern) {
  // One flag per open group, set once the group holds a quantifier, an alternation or a group. For
  // "(a+)+" the inner plus sets the flag, the closing bracket pops it, and the plus after it
  // refuses the pattern; "(ab)+" passes because its flag was never set.
  std::vector<bool> open_groups_marked;  // innermost last
  bool in_class = false;
  const auto next_is = [&](std::size_t i, std::string_view set) {
    return i + 1 < pattern.size() && set.find(pattern[i + 1]) != std::string_view::npos;
  };
  const auto mark_innermost = [&] {
    if (!open_groups_marked.empty()) open_groups_marked.back() = true;
  };
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    if (c == '\\') {
      // The escaped character is skipped both inside and outside a class, so "\(" opens no group
      // and "\]" closes no class.
      ++i;
    } else if (in_class) {
      // Inside a class the quantifier and group signs are plain characters, so only the closing
      // bracket matters.
      in_class = c != ']';
    } else if (c == '[') {
      in_class = true;
    } else if (c == '(') {
      // The enclosing group is marked before the new one is pushed; the other way round, the new
      // group would mark itself.
      mark_innermost();
      open_groups_marked.push_back(false);
      // The question mark of a form such as "(?:" belongs to the bracket; read as a quantifier, it
      // would mark every such group.
      if (next_is(i, "?")) ++i;
    } else if (c == ')') {
      if (open_groups_marked.empty()) continue;  // unbalanced: compiling refuses it
      const bool marked = open_groups_marked.back();
      open_groups_marked.pop_back();
      // A question mark after the group is not in this set, as it repeats nothing: "(a+)?" is
      // accepted.
      if (marked && next_is(i, "*+{")) return true;
    } else if (std::string_view("*+?{|").find(c) != std::string_view::npos) {
      mark_innermost();
    }
  }
  return false;
}

bool has_back_reference(std::string_view pattern) {
  // Stopping one short of the end lets the test read the next character even when the pattern ends
  // in a backslash.
  for (std::size_t i = 0; i + 1 < pattern.size(); ++i) {
    if (pattern[i] == '\\' && pattern[i + 1] >= '1' && pattern[i + 1] <= '9') return true;
  }
  return pattern.find("\\k<") != std::string_view::npos;
}

std::optional<CompiledPattern> compile_rule_pattern(std::string_view pattern) {
  // Length and shape are checked before compiling, so a refused pattern costs no compile. All
  // refusals look the same to the caller: no pattern.
  if (utf16_length(pattern) > kMaxRulePatternUtf16Units) return std::nullopt;
  if (has_nested_quantifier(pattern) || has_back_reference(pattern)) return std::nullopt;
  return compile_pattern(pattern, kMaxRulePatternProgramBytes, PatternCase::Insensitive);
}

// ---- matching -------------------------------------------------------------

struct PreparedRule {
  // Points into the caller's rules, which must outlive the prepared rule.
  const RuleMatch* match = nullptr;
  // False when a pattern was given but refused. An empty `pattern` alone cannot tell that from a
  // rule that never had one.
  bool usable = true;
  std::vector<std::string> includes;  // collapsed
  std::optional<CompiledPattern> pattern;
};

Status check_text_list(const std::optional<std::vector<std::string>>& list,
                       std::size_t max_entry_bytes) {
  // An absent list imposes nothing and passes; a list that is present has its count checked before
  // its entries are walked.
  if (!list) return {};
  TAVORO_TRY(check_input_size(list->size(), kMaxRuleListEntries));
  for (const std::string& entry : *list) {
    TAVORO_TRY(check_input_size(entry.size(), max_entry_bytes));
  }
  return {};
}

Result<PreparedRule> prepare_rule(const RuleMatch& match) {
  // The size checks come first, so no oversized entry is collapsed.
  TAVORO_TRY(check_text_list(match.sources, kMaxRuleSourceBytes));
  TAVORO_TRY(check_text_list(match.description_includes, kMaxRuleIncludeBytes));
  PreparedRule rule;
  rule.match = &match;
  if (match.description_includes) {
    rule.includes.reserve(match.description_includes->size());
    for (const std::string& entry : *match.description_includes) {
      // Entries are collapsed like the line text they are searched in; otherwise an entry with a
      // double space could never be found.
      rule.includes.push_back(collapse_white_space(entry));
    }
  }
  // An empty expression counts as none and leaves the rule usable.
  if (match.description_regex && !match.description_regex->empty()) {
    rule.pattern = compile_rule_pattern(*match.description_regex);
    rule.usable = rule.pattern.has_value();
  }
  return rule;
}

// The collapsed description, with the collapsed counterparty added when the
// description does not already name it.
Result<std::string> rule_line_text(const RuleLine& line) {
  TAVORO_TRY(check_input_size(line.description.size(), kMaxStatementTextBytes));
  std::string text = collapse_white_space(line.description);
  if (!line.counterparty) return text;
  TAVORO_TRY(check_input_size(line.counterparty->size(), kMaxStatementTextBytes));
  const std::string counterparty = collapse_white_space(*line.counterparty);
  // The search respects letter case: "ACME LTD INV" already names "ACME LTD", but "Acme Ltd" would
  // still be added.
  if (counterparty.empty() || text.find(counterparty) != std::string::npos) return text;
  // No leading space when the description is empty: the text stays collapsed,
  // so a pattern anchored at the start still sees the counterparty.
  if (!text.empty()) text.push_back(' ');
  text.append(counterparty);
  return text;
}

bool amount_conditions_hold(const RuleMatch& match, Amount amount) {
  // An amount of zero is neither in nor out, so it fails a rule with either direction.
  if (match.direction == RuleDirection::In && amount <= 0) return false;
  if (match.direction == RuleDirection::Out && amount >= 0) return false;
  // The cast comes before the sign change, so the negation is done in Wide and not in Amount.
  const Wide magnitude = amount < 0 ? -static_cast<Wide>(amount) : static_cast<Wide>(amount);
  // Both bounds are inclusive and ignore the sign: a minimum and maximum of 500 accept 500 and
  // -500 alike.
  if (match.min_abs_amount && magnitude < *match.min_abs_amount) return false;
  if (match.max_abs_amount && magnitude > *match.max_abs_amount) return false;
  return true;
}

bool rule_matches(const PreparedRule& rule, const RuleLine& line, std::string_view text) {
  const RuleMatch& match = *rule.match;
  // A rule whose pattern was refused matches no line, even when its other conditions hold.
  // Ignoring just the pattern would make the rule broader than it was written.
  if (!rule.usable) return false;
  // Sources are compared whole. A list that is present but empty matches no line, unlike an absent
  // one, and the same holds for the includes below.
  if (match.sources && std::ranges::find(*match.sources, line.source) == match.sources->end()) {
    return false;
  }
  if (!amount_conditions_hold(match, line.amount)) return false;
  if (match.description_includes &&
      std::ranges::none_of(rule.includes, [&](const std::string& entry) {
        return text.find(entry) != std::string_view::npos;
      })) {
    return false;
  }
  // All earlier conditions must hold before the pattern runs, so the costliest test comes last.
  return !rule.pattern || rule.pattern->search(text);
}

// ---- phrases --------------------------------------------------------------

constexpr std::array<std::string_view, 49> kStopWords = {
    "a",    "an",       "and",      "at",      "by",       "for",      "from",
    "in",   "of",       "on",       "the",     "to",       "via",      "pay",
    "paid", "bill",     "paybill",  "payment", "payments", "transfer", "transfers",
    "trf",  "customer", "merchant", "funds",   "fund",     "received", "receive",
    "sent", "send",     "buy",      "goods",   "till",     "online",   "business",
    "pos",  "purchase", "card",     "debit",   "credit",   "txn",      "ref",
    "no",   "number",   "account",  "acc",     "a/c",      "mpesa",    "m-pesa",
};

bool is_stop_word(std::string_view word) {
  // Only the lookup uses the trimmed word; the caller's word keeps its punctuation.
  return std::ranges::find(kStopWords, trim_non_alphanumeric(word)) != kStopWords.end();
}

bool is_phrase_word(std::string_view word) {
  // A single digit anywhere disqualifies a word, so "INV-0042" never enters a phrase, nor does a
  // word of punctuation alone.
  const bool has_ascii_digit =
      std::ranges::any_of(word, [](char c) { return c >= '0' && c <= '9'; });
  return !has_ascii_digit && !trim_non_alphanumeric(word).empty();
}

std::vector<std::string_view> split_at_spaces(std::string_view text) {
  // The words are views into `text`, so the string behind it must outlive them. Two spaces in a
  // row would yield an empty word, which is why the caller collapses the text first.
  std::vector<std::string_view> words;
  while (!text.empty()) {
    const std::size_t space = text.find(' ');
    words.push_back(text.substr(0, space));
    if (space == std::string_view::npos) break;
    text.remove_prefix(space + 1);
  }
  return words;
}

std::optional<std::size_t> phrase_start(std::span<const std::string_view> words,
                                        StopWords stop_words) {
  std::optional<std::size_t> first_usable;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (!is_phrase_word(words[i])) continue;
    // Remembered as the fallback: with stop words skipped, "payment to acme" starts at "acme",
    // while "payment to" has nothing better and starts at "payment".
    if (!first_usable) first_usable = i;
    if (stop_words == StopWords::Keep || !is_stop_word(words[i])) return i;
  }
  return first_usable;  // every usable word is a stop word, or there is none
}

// ---- statement order ------------------------------------------------------

std::vector<std::size_t> sorted_by_date(std::span<const BalanceLine> lines,
                                        std::vector<std::size_t> positions) {
  // Dates written as YYYY-MM-DD sort correctly as text. The stable sort keeps lines of one date in
  // the order they came in, which is how file order and reverse order give different results.
  std::ranges::stable_sort(
      positions, [&](std::size_t p, std::size_t q) { return lines[p].date < lines[q].date; });
  return positions;
}

// Consecutive pairs whose running balances agree with the second line's amount.
Result<std::size_t> balance_links(std::span<const BalanceLine> lines,
                                  std::span<const std::size_t> order) {
  std::size_t links = 0;
  for (std::size_t i = 1; i < order.size(); ++i) {
    const BalanceLine& previous = lines[order[i - 1]];
    const BalanceLine& current = lines[order[i]];
    // A pair lacking either balance counts neither for nor against the order.
    if (!previous.balance || !current.balance) continue;
    // A sum that add_amounts refuses fails the whole call instead of counting as a missing link.
    const Amount expected = TAVORO_TRY(add_amounts(*previous.balance, current.amount));
    if (expected == *current.balance) ++links;
  }
  return links;
}

// ---- match_json -----------------------------------------------------------

Result<Amount> read_rule_amount(const Json& value) {
  Wide number = 0;
  // The library reports unsigned numbers as integers too, so this test must come first, or values
  // above the signed range would be read as signed. Fractional numbers fall through to the
  // refusal, even 5.0.
  if (value.is_number_unsigned()) {
    number = static_cast<Wide>(value.get_ref<const Json::number_unsigned_t&>());
  } else if (value.is_number_integer()) {
    number = static_cast<Wide>(value.get_ref<const Json::number_integer_t&>());
  } else {
    return std::unexpected(fields_error());
  }
  const Result<Amount> amount = safe_amount(number);
  // The error of safe_amount is replaced, so every bad amount is reported as a field error.
  if (!amount) return std::unexpected(fields_error());
  return *amount;
}

Result<RuleDirection> read_direction(const Json& value) {
  const std::string word = TAVORO_TRY(as_text(value));
  // Only these two lower-case words are accepted, the same two that rule_match_to_json writes.
  if (word == "in") return RuleDirection::In;
  if (word == "out") return RuleDirection::Out;
  return std::unexpected(fields_error());
}

}  // namespace

// Every member optional; null is absent. Only the object form is stored.
constexpr auto record_fields(RecordTag<RuleMatch>) {
  using M = RuleMatch;
  // The order of the members is also the order of the values in the list form, so moving one
  // changes what existing lists mean.
  return list_fields(member<&M::description_includes, as_text_list>("descriptionIncludes"),
                     member<&M::description_regex, as_text>("descriptionRegex"),
                     member<&M::direction, read_direction>("direction"),
                     member<&M::min_abs_amount, read_rule_amount>("minAbsAmount"),
                     member<&M::max_abs_amount, read_rule_amount>("maxAbsAmount"),
                     member<&M::sources, as_text_list>("sources"));
}

bool rule_pattern_usable(std::string_view pattern) {
  // Runs the same check that matching uses, so an early warning and the later match agree on a
  // pattern.
  return compile_rule_pattern(pattern).has_value();
}

Result<std::vector<std::optional<std::size_t>>> match_bank_rules(std::span<const RuleLine> lines,
                                                                 std::span<const BankRule> rules) {
  TAVORO_TRY(check_input_size(lines.size(), kMaxRuleLines));
  TAVORO_TRY(check_input_size(rules.size(), kMaxBankRules));

  std::vector<PreparedRule> prepared;
  prepared.reserve(rules.size());
  for (const BankRule& rule : rules) {
    // Each rule is collapsed and compiled once here, not once per line. The first rule over a size
    // limit ends the call before any line is matched.
    PreparedRule ready = TAVORO_TRY(prepare_rule(rule.match));
    prepared.push_back(std::move(ready));
  }

  // Positions are sorted, not the rules, so a result still refers to the list as given. Equal
  // priorities keep that order: priorities 10, 50, 50 are tried as positions 1, 2, 0.
  std::vector<std::size_t> order(rules.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::ranges::stable_sort(
      order, [&](std::size_t p, std::size_t q) { return rules[p].priority > rules[q].priority; });

  std::vector<std::optional<std::size_t>> results;
  results.reserve(lines.size());
  for (const RuleLine& line : lines) {
    const std::string text = TAVORO_TRY(rule_line_text(line));
    // The first rule that matches in priority order wins, and later ones are not tried.
    const auto hit = std::ranges::find_if(
        order, [&](std::size_t position) { return rule_matches(prepared[position], line, text); });
    results.push_back(hit == order.end() ? std::nullopt : std::optional(*hit));
  }
  return results;
}

Result<std::optional<std::string>> derive_rule_phrase(std::string_view text,
                                                      std::optional<std::size_t> most_words,
                                                      StopWords stop_words) {
  TAVORO_TRY(check_input_size(text.size(), kMaxStatementTextBytes));
  const std::size_t word_limit = most_words.value_or(kDefaultPhraseWords);
  // Zero is answered before the limit check and before any work on the words.
  if (word_limit == 0) return std::nullopt;
  TAVORO_TRY(check_input_size(word_limit, kMaxPhraseWords));

  // Must stay alive to the end of the function, because `words` points into it.
  const std::string collapsed = collapse_white_space(text);
  const std::vector<std::string_view> words = split_at_spaces(collapsed);
  const std::optional<std::size_t> start = phrase_start(words, stop_words);
  if (!start) return std::nullopt;

  // The start is a phrase word and the limit is at least 1, so the phrase holds at least one word.
  // It ends at the limit or at the first word with a digit: "acme hardware 0042 ltd" gives "acme
  // hardware". Stop words after the start are kept.
  std::size_t end = *start;
  while (end < words.size() && end - *start < word_limit && is_phrase_word(words[end])) ++end;

  std::string phrase;
  for (std::size_t i = *start; i < end; ++i) {
    std::string_view word = words[i];
    // Only the outer edges of the phrase are trimmed: "(Acme, Ltd.)" becomes "Acme, Ltd" and keeps
    // the inner comma. A phrase of one word is trimmed at both ends.
    if (i == *start) word = trim_non_alphanumeric_start(word);
    if (i + 1 == end) word = trim_non_alphanumeric_end(word);
    if (!phrase.empty()) phrase.push_back(' ');
    phrase.append(word);
  }
  // Counted in code points, so a single accented letter is still too short although it takes
  // several bytes.
  if (code_point_count(phrase) < 2) return std::nullopt;
  return phrase;
}

Result<std::string> statement_line_fingerprint(const ImportLine& line) {
  TAVORO_TRY(check_input_size(line.description.size(), kMaxStatementTextBytes));
  TAVORO_TRY(check_input_size(line.source.size(), kMaxRuleSourceBytes));
  // An empty reference counts as none; otherwise such lines would take the "ref" form with nothing
  // in it to tell them apart.
  const bool has_reference = line.reference && !line.reference->empty();
  if (has_reference) {
    TAVORO_TRY(check_input_size(line.reference->size(), kMaxStatementReferenceBytes));
  }

  // The collapsed description keeps a difference in spacing alone from changing the key.
  const std::string tail =
      line.date + "|" + std::to_string(line.amount) + "|" + collapse_white_space(line.description);
  std::string fingerprint;
  if (has_reference) {
    // With a reference the balance is left out, so the same line gets the same key whether or not
    // a balance was printed. Letter case in the reference does not matter.
    fingerprint = line.source + "|ref|" + to_unicode_lower(*line.reference) + "|" + tail;
  } else {
    fingerprint = line.source + "|" + tail;
    // Without a reference the balance helps to tell similar lines apart: amount -500, description
    // "Rent" and balance 1500 end in "|-500|Rent|bal:1500".
    if (line.balance) fingerprint += "|bal:" + std::to_string(*line.balance);
  }
  // An occurrence of 0 and an absent one give the same key; from 1 on the number is added, as in
  // "#1".
  if (line.occurrence.value_or(0) != 0) fingerprint += "#" + std::to_string(*line.occurrence);
  return fingerprint;
}

Result<std::vector<std::size_t>> order_statement_lines(std::span<const BalanceLine> lines) {
  TAVORO_TRY(check_input_size(lines.size(), kMaxStatementLines));
  std::vector<std::size_t> file_order(lines.size());
  std::iota(file_order.begin(), file_order.end(), std::size_t{0});
  // Two readings of the file compete: lines of one date in file order, or in reverse file order.
  // Across dates both are oldest first.
  std::vector<std::size_t> order_a = sorted_by_date(lines, file_order);
  std::vector<std::size_t> order_b =
      sorted_by_date(lines, std::vector<std::size_t>(file_order.rbegin(), file_order.rend()));

  // Take two lines of one date, the first with amount -30 and balance 70, the second with amount
  // 100 and balance 100. File order expects 170 where 100 is printed, so it has no link; reverse
  // order expects 100 - 30 = 70 and has one, so it wins.
  const std::size_t links_a = TAVORO_TRY(balance_links(lines, order_a));
  const std::size_t links_b = TAVORO_TRY(balance_links(lines, order_b));
  if (links_a > links_b) return order_a;
  if (links_b > links_a) return order_b;
  // Without evidence from the balances, a file whose first date is later than
  // its last was written newest first.
  const bool newest_first = !lines.empty() && lines.front().date > lines.back().date;
  // Equal first and last dates give no hint either, and file order stands.
  if (newest_first) return order_b;
  return order_a;
}

Result<std::optional<Amount>> statement_closing_balance(std::span<const BalanceLine> lines) {
  const std::vector<std::size_t> order = TAVORO_TRY(order_statement_lines(lines));
  if (order.empty()) return std::nullopt;
  // This is the last line's own balance: when that line has none, the result is none, even if
  // earlier lines have one.
  return lines[order.back()].balance;
}

Result<RuleMatch> rule_match_from_json(const Json& value) {
  // read_record also takes the list form, which read_rule_match allows, so anything but an object
  // is turned away first.
  if (!value.is_object()) return std::unexpected(fields_error());
  return read_record<RuleMatch>(value);
}

Result<RuleMatch> read_rule_match(const Json& value, UnknownMembers unknown) {
  return read_record<RuleMatch>(value, unknown);
}

Json rule_match_to_json(const RuleMatch& match) {
  Json out = Json::object();
  // Absent members are left out, not written as null. An empty list is written as an empty list,
  // and the difference matters, since an empty list matches no line while an absent one imposes
  // nothing.
  if (match.description_includes) out["descriptionIncludes"] = *match.description_includes;
  if (match.description_regex) out["descriptionRegex"] = *match.description_regex;
  if (match.direction) out["direction"] = *match.direction == RuleDirection::In ? "in" : "out";
  if (match.min_abs_amount) out["minAbsAmount"] = *match.min_abs_amount;
  if (match.max_abs_amount) out["maxAbsAmount"] = *match.max_abs_amount;
  if (match.sources) out["sources"] = *match.sources;
  return out;
}

}  // namespace tavoro::core
