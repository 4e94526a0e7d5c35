// Runs a handful of core operations inside the WebAssembly build and compares them
// with answers the native tests hold, so a portability break or a host import
// that answers differently fails the build's tests, not a user's browser.
#include <cstdio>
#include <string>
#include <vector>

#include "core/bank_rules.hpp"
#include "core/book_today.hpp"
#include "core/canonical_json.hpp"
#include "core/money.hpp"
#include "core/money_text.hpp"
#include "core/pattern.hpp"
#include "core/registry.hpp"
#include "core/sha256.hpp"
#include "core/strict_json.hpp"

#include <nlohmann/json.hpp>

namespace {

// Shared by all the checks below; main turns the failure count into the exit status.
int passes = 0;
int failures = 0;

// A failed check is counted and the run goes on, so callers guard a dereference with && in the
// same condition. The conditional yields the counter itself, which is why it can be incremented.
void expect(bool ok, const char* what) {
  std::printf("%s %s\n", ok ? "ok  " : "FAIL", what);
  ++(ok ? passes : failures);
}

void money_and_registry() {
  using namespace tavoro::core;
  // 10% of -5 is -0.5, which must become -1; truncating or rounding half up would give 0.
  expect(*apply_rate_bps(-5, 1000) == -1, "rates round half away from zero");
  expect(!add_amounts(kMaxSafeAmount, 1), "sums beyond the safe range fail");
  expect(*parse_money_decimal("1234.5") == 123450, "decimal text becomes minor units");
  const MethodEntry* entry = find_method("getInvoice");
  expect(entry && entry->permission == "sales.view" && entry->kind == MethodKind::Read,
         "registry finds getInvoice");
  expect(method_table().size() == kMethodCount && !find_method("wfDryRun"),
         "registry has every row");
}

void zones_and_patterns() {
  using namespace tavoro::core;
  // Nairobi is three hours ahead of UTC, so 22:30 on 31 January is 01:30 on 1 February there. An
  // offset of zero from the host would give the wrong day.
  const auto today = books_today("2024-01-31T22:30:00Z", "Africa/Nairobi");
  expect(today && *today == "2024-02-01", "today is reckoned in the book's zone (host tz)");
  expect(!books_today("2024-01-31T22:30:00Z", "africa/nairobi"), "zone names are exact");

  RuleMatch by_pattern;
  by_pattern.description_regex = "m-?pesa";
  RuleMatch nested;
  nested.description_regex = "(a+)+";
  const std::vector<BankRule> rules{{nested, 100}, {by_pattern, 50}};
  // The pattern "(a+)+" taken alone would match both texts, as "Paid" holds an a too. The expected
  // answers, index 1 for the first line and none for the second, need match_bank_rules to pass
  // over that rule.
  const std::vector<RuleLine> lines{{"Paid via MPESA", std::nullopt, "bank", -100},
                                    {"aaaa", std::nullopt, "bank", 5}};
  const auto matched = match_bank_rules(lines, rules);
  expect(matched && (*matched)[0] == 1u && !(*matched)[1], "patterns match without regard to case");

  // A backtracking engine takes about 2^30 steps here; RE2 answers at once.
  const auto nested_repeat =
      compile_pattern("(a+)+$", kMaxRulePatternProgramBytes, PatternCase::Sensitive);
  // The final b keeps $ from matching, which drives a backtracking engine through every way of
  // splitting the run of a's.
  expect(nested_repeat && !nested_repeat->search(std::string(30, 'a') + "b"),
         "patterns run in linear time (RE2 in the module)");
  expect(!compile_pattern("(a)\\1", kMaxRulePatternProgramBytes, PatternCase::Sensitive) &&
             !compile_pattern("a(?=b)", kMaxRulePatternProgramBytes, PatternCase::Sensitive),
         "patterns are RE2's dialect: no back-references or look-arounds");
  // Both patterns repeat 1000 times, but \pL is a Unicode class of many ranges, so its compiled
  // program is far larger than that of a single letter. One must fit the limit and the other must
  // not.
  expect(compile_pattern("x{1000}", kMaxRulePatternProgramBytes, PatternCase::Sensitive) &&
             !compile_pattern("\\pL{1000}", kMaxRulePatternProgramBytes, PatternCase::Insensitive),
         "patterns keep the compiled-size limit");
}

void seal_chain() {
  using namespace tavoro::core;
  expect(to_hex_lower(sha256("abc")) ==
             "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",
         "portable SHA-256");
  // The input covers what the canonical form changes: members out of order, 1e21 that must become
  // 1e+21, and an escaped é that must become plain UTF-8 while the newline stays escaped. U+1F600
  // begins with the unit D83D, below E000, yet its UTF-8 starts with F0, above EE, so sorting by
  // bytes would swap the last two keys.
  const Json value = tavoro::core::parse_json(
      R"({"b":[1,0.5,1e21],"a":"\u00e9\n","\ud83d\ude00":null,"\ue000":1})");
  const auto canonical = journal_canonical_json(value);
  // U+1F600 sorts before U+E000: its first UTF-16 unit is a surrogate.
  expect(canonical && *canonical ==
                          "{\"a\":\"\xc3\xa9\\n\",\"b\":[1,0.5,1e+21],"
                          "\"\xf0\x9f\x98\x80\":null,\"\xee\x80\x80\":1}",
         "canonical JSON orders keys by UTF-16 units");
}

void strict_parsing() {
  using namespace tavoro::core;
  // The inner "a" is no repeat of the outer one, since names have to be unique only within one
  // object. The next text repeats "c" inside a nested object, so the check must reach below the
  // top level.
  const auto read = parse_json_refusing_duplicates(R"({"a":[{"a":1}],"b":2})");
  expect(read && (*read)["a"][0]["a"] == 1, "strict parser reads nested values");
  const auto repeated = parse_json_refusing_duplicates(R"({"a":1,"b":{"c":1,"c":2}})");
  expect(!repeated && repeated.error().message == kCheckFields,
         "strict parser refuses a repeated member");
  // Text that breaks off must give its own message, not the one for a repeated member.
  const auto broken = parse_json_refusing_duplicates("{\"a\":");
  expect(!broken && broken.error().message == kNotValidJson, "strict parser refuses bad text");
}

}  // namespace

int main() {
  seal_chain();
  strict_parsing();
  money_and_registry();
  zones_and_patterns();
  std::printf("wasm: %d passed, %d failed\n", passes, failures);
  // A nonzero status is how the caller learns of a failure, since each group runs to its end
  // regardless.
  return failures == 0 ? 0 : 1;
}
