/*
 * Pins down the entry rules, the seal and its hash, and reversing entries with exact codes,
 * messages and digests. The table tests start each case from a fresh valid fixture, let a lambda
 * spoil it, and compare the outcome with the case's expectation. Cases that break two rules at
 * once show which rule is checked first. The hash is checked in two ways: against fixed text and a
 * fixed digest, and against a second path that goes through the JSON value. A changed digest here
 * means that hashes already stored in a chain would no longer match when recomputed.
 */
#include "core/journal.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

#include <nlohmann/json.hpp>

#include "core/canonical_json.hpp"
#include "core/sha256.hpp"

namespace tavoro::core {
namespace {

// One message covers every size refusal, whether a memo is too long or there are too many lines,
// so the tests can't tell from it which limit was hit.
constexpr std::string_view kJournalTooLarge =
    "This input is too large. Split it into smaller parts.";
constexpr Amount kMax64 = std::numeric_limits<Amount>::max();
// Its magnitude is one more than kMax64, which makes it the one amount with no 64-bit negation.
constexpr Amount kMin64 = std::numeric_limits<Amount>::min();
// The largest memo accepted, counted in bytes; the same limit is tested on the entry's memo and on
// a line's.
constexpr std::size_t kMaxMemoBytes = 1'048'576;

// Leaves memo, contact and dims unset, which the canonical text writes as null, null and {}.
JournalLine line(std::string account_id, Amount amount) {
  JournalLine result;
  result.account_id = std::move(account_id);
  result.amount = amount;
  return result;
}

// Passes every rule against book(): it balances at 50'000 and is dated one day after the lock
// date. A case that changes one thing therefore fails for that reason alone.
JournalDraft rent_draft() {
  JournalDraft draft;
  draft.date = "2024-04-01";
  draft.memo = "Rent";
  draft.source = EntrySource::Manual;
  draft.lines = {line("rent", 50'000), line("bank", -50'000)};
  return draft;
}

// Ids and codes differ on purpose in the checks below: an unknown account is reported by its id,
// since it has no code to show, and an archived one by its code, so "old" appears as 6900.
PostingContext book() {
  return PostingContext{
      .lock_date = "2024-03-31",
      .accounts = {{"bank", "1000", false}, {"rent", "6100", false}, {"old", "6900", true}},
  };
}

// Valid as it stands; the cases below rely on that when they change a single field.
SealMetadata seal_meta() {
  SealMetadata meta;
  meta.id = "e-1";
  meta.seq = 1;
  meta.prev_hash = std::string(64, '0');
  meta.claim_id = "claim-1";
  meta.created_at = "2024-04-01T08:00:00.000Z";
  return meta;
}

// Puts every amount on one active account, so with non-zero amounts only the total can fail.
std::vector<JournalLine> lines_of(std::initializer_list<Amount> amounts) {
  std::vector<JournalLine> lines;
  for (Amount amount : amounts) lines.push_back(line("bank", amount));
  return lines;
}

TEST(JournalEntry, RulesInOrder) {
  struct Case {
    std::string_view name;
    std::function<void(JournalDraft&, PostingContext&)> change;
    std::string_view code;  // empty: the entry passes
    std::string_view message;
  };
  // One byte over the limit. Two lambdas hold it by reference, so it has to be declared before the
  // cases and outlive them.
  const std::string big_memo(kMaxMemoBytes + 1, 'm');
  const Case cases[] = {
      {"balanced entry", [](auto&, auto&) {}, "", ""},
      {"no lock date",
       [](auto& d, auto& c) {
         d.date = "2000-01-01";
         c.lock_date.reset();
       },
       "", ""},
      {"dated on the lock date", [](auto& d, auto&) { d.date = "2024-03-31"; }, "PERIOD_LOCKED",
       "Books are locked up to 2024-03-31"},
      {"dated before the lock date", [](auto& d, auto&) { d.date = "2023-12-31"; }, "PERIOD_LOCKED",
       "Books are locked up to 2024-03-31"},
      {"memo at the limit", [](auto& d, auto&) { d.memo.assign(kMaxMemoBytes, 'm'); }, "", ""},
      {"memo over the limit, before the lock date",
       [&](auto& d, auto&) {
         // Breaks two rules at once. The expected code is INVALID_INPUT and not PERIOD_LOCKED,
         // which fixes the size check ahead of the lock date.
         d.memo = big_memo;
         d.date = "2020-01-01";
       },
       "INVALID_INPUT", kJournalTooLarge},
      {"too many lines", [](auto& d, auto&) { d.lines.resize(100'001, line("bank", 0)); },
       "INVALID_INPUT", kJournalTooLarge},
      {"one line, checked before its amount and account",
       [](auto& d, auto&) { d.lines = {line("nowhere", 0)}; }, "TOO_FEW_LINES",
       "An entry needs at least two lines"},
      {"no lines", [](auto& d, auto&) { d.lines.clear(); }, "TOO_FEW_LINES",
       "An entry needs at least two lines"},
      {"zero amount in a balanced entry",
       [](auto& d, auto&) { d.lines.push_back(line("bank", 0)); }, "INVALID_AMOUNT",
       "Line amount must be a non-zero integer, got 0"},
      {"unknown account", [](auto& d, auto&) { d.lines[1].account_id = "cash"; }, "UNKNOWN_ACCOUNT",
       "Unknown account cash"},
      {"archived account named by its code", [](auto& d, auto&) { d.lines[0].account_id = "old"; },
       "ARCHIVED_ACCOUNT", "Account 6900 is archived"},
      {"earlier line fails first",
       [](auto& d, auto&) {
         // The first line is archived and the second has a zero amount. Checking all amounts
         // before all accounts would report INVALID_AMOUNT, so this case holds the rules to one
         // line at a time.
         d.lines[0].account_id = "old";
         d.lines[1].amount = 0;
       },
       "ARCHIVED_ACCOUNT", "Account 6900 is archived"},
      {"line memo over the limit", [&](auto& d, auto&) { d.lines[1].memo = big_memo; },
       "INVALID_INPUT", kJournalTooLarge},
      {"unbalanced", [](auto& d, auto&) { d.lines[0].amount = 50'005; }, "UNBALANCED",
       "Debits and credits differ by 5"},
      {"unbalanced on the credit side", [](auto& d, auto&) { d.lines[1].amount = -50'007; },
       "UNBALANCED", "Debits and credits differ by -7"},
      // A 64-bit total would wrap to zero here.
      {"total past 64 bits",
       [](auto& d, auto&) {
         // Twice 2^63 - 1 is 2^64 - 2, and the last 2 makes it 2^64, the figure in the message.
         d.lines = lines_of({kMax64, kMax64, 2});
       },
       "UNBALANCED", "Debits and credits differ by 18446744073709551616"},
      {"negative total past 64 bits",
       [](auto& d, auto&) {
         // Twice -2^63 is -2^64, so the message has to print a negative number that is wider than
         // 64 bits too.
         d.lines = lines_of({kMin64, kMin64});
       },
       "UNBALANCED", "Debits and credits differ by -18446744073709551616"},
      {"balanced through totals past 64 bits",
       [](auto& d, auto&) {
         // The running total climbs to 2^64 - 2, falls to -2 after both minimums and ends at 0. An
         // overflow check on each step would refuse this entry, though it balances.
         d.lines = lines_of({kMax64, kMax64, kMin64, kMin64, 2});
       },
       "", ""},
  };
  for (const auto& c : cases) {
    // Both are rebuilt for each case, so no change leaks into the next one.
    JournalDraft draft = rent_draft();
    PostingContext context = book();
    c.change(draft, context);
    const Status status = check_journal_entry(draft, context);
    const EngineError no_error{};
    const EngineError expected{std::string(c.code), std::string(c.message)};
    // A pass is turned into an empty error, so one comparison covers both outcomes: a passing case
    // expects an empty code and an empty message.
    EXPECT_EQ(status ? no_error : status.error(), expected) << c.name;
  }
}

TEST(JournalEntry, DatedTheDayAfterTheLockDatePasses) {
  JournalDraft draft = rent_draft();
  // Set here as well as in rent_draft, so the boundary against the lock date of 2024-03-31 stays
  // tested if the fixture's date moves.
  draft.date = "2024-04-01";
  EXPECT_TRUE(check_journal_entry(draft, book()));
}

TEST(JournalSeal, KnownAnswer) {
  JournalDraft draft;
  draft.date = "2024-07-01";
  draft.memo = "Rent July";
  draft.source = EntrySource::Invoice;
  draft.source_ref = "INV-0001";
  draft.lines = {line("acc-bank", -250'000), line("acc-rent", 250'000)};
  // The quote and the tab must come out as the two-character escapes \" and \t in the expected
  // text.
  draft.lines[1].memo = "Office \"A\"\tJuly";
  draft.lines[1].contact_id = "c-1";
  // Project is set before branch, yet the text lists branch first: keys are sorted, whatever order
  // they were filled in.
  draft.lines[1].dims.project = "p1";
  draft.lines[1].dims.branch = "nbo";
  SealMetadata meta;
  meta.id = "e-0001";
  meta.seq = 7;
  meta.prev_hash = "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";
  meta.claim_id = "claim-1";
  meta.created_at = "2024-07-01T09:30:00.000Z";
  meta.created_by_id = "u-1";
  meta.created_by_name = "Amina Wanjir\xC5\xA9";
  // Fixes the layout the hash depends on: sorted keys at every level, no spaces, null for an
  // absent optional text, and absent dimensions left out of dims. The name's line is an ordinary
  // literal because a raw one would not turn \xC5\xA9 into bytes.
  EXPECT_EQ(
      *journal_canonical_json(journal_entry_json(draft, meta)),
      R"({"claimId":"claim-1","createdAt":"2024-07-01T09:30:00.000Z","createdById":"u-1",)"
      "\"createdByName\":\"Amina Wanjir\xC5\xA9\","
      R"("date":"2024-07-01","id":"e-0001","lines":[{"accountId":"acc-bank","amount":-250000,)"
      R"("contactId":null,"dims":{},"memo":null},{"accountId":"acc-rent","amount":250000,)"
      R"("contactId":"c-1","dims":{"branch":"nbo","project":"p1"},"memo":"Office \"A\"\tJuly"}],)"
      R"("memo":"Rent July","prevHash":"9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08",)"
      R"("reversesId":null,"seq":7,"source":"invoice","sourceRef":"INV-0001"})");

  const auto sealed = check_journal_seal(draft, meta);
  ASSERT_TRUE(sealed) << sealed.error().message;
  EXPECT_EQ(sealed->hash, "29be4cb375612cace76634d3242cc0297f32fb7503db73c879bae3c62ce4e7e9");
  EXPECT_EQ(sealed->draft, draft);
  EXPECT_EQ(sealed->meta, meta);
  // Recomputing from the same draft and metadata must give the sealed hash; verifying a chain
  // rests on this.
  EXPECT_EQ(*journal_entry_hash(draft, meta), sealed->hash);
}

TEST(JournalSeal, MetadataChecks) {
  struct Case {
    std::string_view name;
    std::function<void(SealMetadata&)> change;
    bool valid;
  };
  // The limits are tested from both sides. The createdAt cases are filled with 'x', so they show
  // that its length is checked and its format is not.
  const Case cases[] = {
      {"seq 0", [](auto& m) { m.seq = 0; }, false},
      {"largest seq", [](auto& m) { m.seq = std::numeric_limits<std::uint32_t>::max(); }, true},
      {"prevHash of 63 characters", [](auto& m) { m.prev_hash.pop_back(); }, false},
      {"prevHash of 65 characters", [](auto& m) { m.prev_hash.push_back('0'); }, false},
      {"prevHash not hexadecimal", [](auto& m) { m.prev_hash[10] = 'g'; }, false},
      {"prevHash in mixed case",
       [](auto& m) { m.prev_hash = std::string(32, 'A') + std::string(32, 'f'); }, true},
      {"createdAt of 64 bytes", [](auto& m) { m.created_at.assign(64, 'x'); }, true},
      {"createdAt of 65 bytes", [](auto& m) { m.created_at.assign(65, 'x'); }, false},
  };
  for (const auto& c : cases) {
    SealMetadata meta = seal_meta();
    c.change(meta);
    const auto sealed = check_journal_seal(rent_draft(), meta);
    EXPECT_EQ(sealed.has_value(), c.valid) << c.name;
    if (!sealed) {
      EXPECT_EQ(sealed.error(), (EngineError{"INVALID_INPUT", "Invalid journal seal metadata"}))
          << c.name;
    }
  }
}

TEST(JournalSeal, SizesAreCheckedFirst) {
  SealMetadata meta = seal_meta();
  // An invalid seq stays in place for both checks below, so getting the size message proves that
  // sizes are tested before metadata.
  meta.seq = 0;
  JournalDraft draft = rent_draft();
  draft.memo.assign(kMaxMemoBytes + 1, 'm');
  EXPECT_EQ(check_journal_seal(draft, meta).error().message, kJournalTooLarge);
  // Starts again from a normal memo, so this time the line count is the only size over its limit.
  draft = rent_draft();
  draft.lines.resize(100'001, line("bank", 1));
  EXPECT_EQ(check_journal_seal(draft, meta).error().message, kJournalTooLarge);
}

TEST(JournalSeal, UpperCasePrevHashIsHashedAsGiven) {
  SealMetadata upper = seal_meta();
  upper.prev_hash = "9F86D081884C7D659A2FEAA0C55AD015A3BF4F1B2B0B822CD15D6C15B0F00A08";
  SealMetadata lower = upper;
  lower.prev_hash = "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";
  const auto sealed = check_journal_seal(rent_draft(), upper);
  ASSERT_TRUE(sealed);
  const std::string canonical = *journal_canonical_json(journal_entry_json(rent_draft(), upper));
  EXPECT_NE(canonical.find(upper.prev_hash), std::string::npos);
  // Rebuilds the digest by hand. The previous hash enters twice, once as the prefix before ":" and
  // once inside the JSON, both times in the case it was given.
  EXPECT_EQ(sealed->hash, to_hex_lower(sha256(upper.prev_hash + ":" + canonical)));
  // Both spellings stand for the same 32 bytes but give different hashes, so changing the case of
  // a stored prevHash breaks its entry's hash.
  EXPECT_NE(sealed->hash, *journal_entry_hash(rent_draft(), lower));
}

TEST(JournalSeal, HashCoversLineOrderAndEveryField) {
  const std::string base = *journal_entry_hash(rent_draft(), seal_meta());
  EXPECT_EQ(base.size(), 64u);
  JournalDraft swapped = rent_draft();
  // The lines and their total stay the same and only their order changes; the canonical text sorts
  // keys but not array elements.
  std::swap(swapped.lines[0], swapped.lines[1]);
  EXPECT_NE(*journal_entry_hash(swapped, seal_meta()), base);
  // An absent optional text and an empty one are different entries.
  JournalDraft empty_ref = rent_draft();
  empty_ref.source_ref = "";
  EXPECT_NE(*journal_entry_hash(empty_ref, seal_meta()), base);
  SealMetadata next = seal_meta();
  next.seq = 2;
  EXPECT_NE(*journal_entry_hash(rent_draft(), next), base);
}

TEST(JournalSeal, TextThatIsNotUtf8FailsWithoutAHash) {
  JournalDraft draft = rent_draft();
  // \xC3 opens a two-byte UTF-8 sequence and the text ends there, so it can't be encoded. The seal
  // passes that error on and returns no entry.
  draft.lines[0].memo = std::string("bad \xC3");
  const auto sealed = check_journal_seal(draft, seal_meta());
  ASSERT_FALSE(sealed);
  EXPECT_EQ(sealed.error(), (EngineError{"INVALID_INPUT", "Cannot encode this value as JSON"}));
}

// The hash writes the canonical text straight from the records; it must be the
// text the canonical writer makes of journal_entry_json, success and failure.
TEST(JournalSeal, HashTextIsTheCanonicalTextOfTheEntryJson) {
  // The reference path: it builds the JSON value, writes its canonical text and hashes that. It is
  // slower than journal_entry_hash but shares the layout that KnownAnswer fixes.
  const auto by_json = [](const JournalDraft& draft,
                          const SealMetadata& meta) -> Result<std::string> {
    const auto text = journal_canonical_json(journal_entry_json(draft, meta));
    // The error is passed on unchanged, so failing cases are compared by code and message too.
    if (!text) return std::unexpected(text.error());
    return to_hex_lower(sha256(meta.prev_hash + ":" + *text));
  };
  struct Case {
    std::string_view name;
    std::function<void(JournalDraft&, SealMetadata&)> change;
  };
  const Case cases[] = {
      {"plain", [](auto&, auto&) {}},
      {"every optional text",
       [](auto& d, auto& m) {
         d.source = EntrySource::Conflict;
         d.source_ref = "INV-9";
         d.reverses_id = "e-0";
         m.created_by_id = "u-1";
         // Mixes a two-byte and a four-byte UTF-8 character; the latter lies beyond U+FFFF.
         m.created_by_name = "Nj\xC3\xA8ri \xF0\x9F\x98\x80";
         m.seq = std::numeric_limits<std::uint32_t>::max();
       }},
      {"escapes and control characters",
       [](auto& d, auto&) {
         d.memo = std::string("q\"b\\s/\b\f\n\r\t\x01\x1f\x7f", 13);
         d.lines[0].memo = "";
         // U+E000, the first code point after the surrogate range, in three UTF-8 bytes.
         d.lines[0].contact_id = "c-\xEE\x80\x80";
       }},
      {"each dimension alone and together",
       [](auto& d, auto&) {
         d.lines[0].dims.department = "ops";
         d.lines[1].dims = Dims{"nbo", "ops", "p1"};
         // The two 64-bit extremes test how amounts are written; this one takes 20 characters with
         // its sign.
         d.lines.push_back(line("x", kMin64));
         d.lines.back().dims.project = "p2";
         d.lines.push_back(line("y", kMax64));
       }},
      {"no lines", [](auto& d, auto&) { d.lines.clear(); }},
      {"not UTF-8", [](auto& d, auto&) { d.lines[1].account_id = "\xC3"; }},
      {"too many lines", [](auto& d, auto&) { d.lines.resize(100'001, line("bank", 1)); }},
      {"too much text",
       [](auto& d, auto&) {
         d.lines.resize(40, line("bank", 1));
         // Each memo is at its limit and not over it, so only the sum is large: 40 times 1'048'576
         // is 41'943'040 bytes.
         for (JournalLine& l : d.lines) l.memo = std::string(kMaxMemoBytes, 'm');
       }},
  };
  for (const Case& c : cases) {
    JournalDraft draft = rent_draft();
    SealMetadata meta = seal_meta();
    c.change(draft, meta);
    // Compares whole results, value or error. It says only that both paths agree, not which cases
    // should succeed.
    EXPECT_EQ(journal_entry_hash(draft, meta), by_json(draft, meta)) << c.name;
  }
}

TEST(JournalReversal, NegatesLinesAndNamesTheEntry) {
  JournalDraft draft = rent_draft();
  draft.source = EntrySource::Bill;
  draft.source_ref = "BILL-9";
  draft.lines[0].memo = "April";
  draft.lines[0].contact_id = "landlord";
  draft.lines[0].dims.department = "ops";
  // The seal gets a copy of the draft, so draft can serve below as the expected content.
  const SealedEntry entry = *check_journal_seal(draft, seal_meta());

  const auto reversal = reversal_entry(entry, "2024-05-02", std::nullopt);
  ASSERT_TRUE(reversal);
  EXPECT_EQ(reversal->date, "2024-05-02");
  EXPECT_EQ(reversal->memo, "Reversal of: Rent");
  // The source changes from Bill to Reversal while the reference to the bill stays; the link to
  // the undone entry is its sealed id.
  EXPECT_EQ(reversal->source, EntrySource::Reversal);
  EXPECT_EQ(reversal->source_ref, "BILL-9");
  EXPECT_EQ(reversal->reverses_id, "e-1");
  ASSERT_EQ(reversal->lines.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    JournalLine expected = draft.lines[i];
    // Only the amount differs in the expected line, so comparing whole lines also proves that
    // memo, contact and dims are carried over. The rent line goes from 50'000 to -50'000.
    expected.amount = -expected.amount;
    EXPECT_EQ(reversal->lines[i], expected);
  }
  // Negating every line of a balanced entry keeps the total at zero, so the reversal can be posted
  // under the same rules.
  EXPECT_TRUE(check_journal_entry(*reversal, book()));

  // A given memo replaces the default completely, without the "Reversal of: " prefix.
  EXPECT_EQ(reversal_entry(entry, "2024-05-02", "Wrong month")->memo, "Wrong month");
}

TEST(JournalReversal, AnAmountWithoutANegationIsRefused) {
  SealedEntry entry;
  entry.draft = rent_draft();
  entry.meta = seal_meta();
  // The lines add up to zero, so balance is not the problem: negating -2^63 would need 2^63, one
  // more than kMax64.
  entry.draft.lines = lines_of({kMin64, kMax64, 1});
  const auto reversal = reversal_entry(entry, "2024-05-02", std::nullopt);
  ASSERT_FALSE(reversal);
  EXPECT_EQ(reversal.error(),
            (EngineError{"INVALID_AMOUNT", "Amount must be a safe integer of minor units"}));
}

TEST(JournalLines, CloneIsAnEqualIndependentCopy) {
  const JournalDraft draft = rent_draft();
  std::vector<JournalLine> copy = clone_entry_lines(draft.lines);
  EXPECT_EQ(copy, draft.lines);
  // Changing the copy must leave the original at 50'000, so the two share no lines.
  copy[0].amount = 1;
  EXPECT_EQ(draft.lines[0].amount, 50'000);
}

}  // namespace
}  // namespace tavoro::core
