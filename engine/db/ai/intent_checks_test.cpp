/*
 * Checks the path from typed words to preview messages, first through the free functions and then
 * through check_change_intent on a test database. The plain tests feed text or JSON to the
 * evidence reader, the money formatter, the dedup key and the trust labels, and compare whole
 * results. The IntentCheck tests store a company, build a request from typed messages and
 * operations, and run it against an empty plan, so their findings come from the request and the
 * stored rows and not from previewed results. Expected messages are compared word for word in most
 * cases, so rewording one in the code means changing it here.
 */
#include "db/ai/intent_checks.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "db/base/store.hpp"
#include "db/entry/assistant_read_bindings.hpp"
#include "db/entry/testing/dispatch_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;
using core::parse_json;

// The error text for both an unreadable amount and an unreadable quantity, as the cases below
// show.
constexpr std::string_view kDecimalForm = "Use a decimal string within the allowed precision.";

TEST(TypedEvidence, ReadsAmountsQuantitiesDatesAndDocuments) {
  // The evidence is written in field order: amounts, quantities, dates, document numbers. "12 bags
  // at 1.5k" gives the quantity 12000 and the amount 150000; the 12 must not appear as money.
  // Amounts are expected in ascending order, so the deposit of 2K comes before the 3m typed ahead
  // of it.
  const struct {
    std::vector<std::string> messages;
    AiEvidence evidence;
  } cases[] = {
      {{"Pay KES 1,250.50 against invoice inv-0042 on 2025-03-01"},
       {{125'050}, {}, {"2025-03-01"}, {"INV-0042"}}},
      {{"12 bags at 1.5k"}, {{150'000}, {12'000}, {}, {}}},
      {{"3m for rent, 2K deposit"}, {{200'000, 300'000'000}, {}, {}, {}}},
      {{"send 15.00 to Baraka", "yes, 15 please, and -15"}, {{-1'500, 1'500}, {}, {}, {}}},
      {{"2.125 kg of sugar and 4 hours, BILL-7 and po-x1"},
       {{}, {2'125, 4'000}, {}, {"BILL-7", "PO-X1"}}},
      {{"an amount of 12345678901234 is skipped"}, {{}, {}, {}, {}}},
  };
  for (const auto& c : cases) {
    const auto evidence = typed_message_evidence(c.messages);
    // Stops the test here on an error, because the next line reads the value.
    ASSERT_TRUE(evidence) << c.messages[0] << ": " << evidence.error().message;
    EXPECT_EQ(*evidence, c.evidence) << c.messages[0];
  }
}

TEST(TypedEvidence, NumbersBeyondTheirRulesFailTheCall) {
  // Two different limits. Eleven whole digits are too many for a quantity, and the unit word keeps
  // the number from being passed over. The second number is readable by itself and goes out of
  // range only when multiplied by a million.
  const struct {
    std::string message;
    std::string error;
  } cases[] = {
      {"12345678901 units", "INVALID_INPUT " + std::string(kDecimalForm)},
      {"9999999999999m", "INVALID_AMOUNT Amount must be a safe integer of minor units"},
  };
  for (const auto& c : cases) {
    const auto evidence = typed_message_evidence(std::vector{c.message});
    ASSERT_FALSE(evidence) << c.message;
    EXPECT_EQ(evidence.error().code + " " + evidence.error().message, c.error);
  }
}

TEST(IntentWording, MoneyIsWrittenPlainInTheBookCurrency) {
  // Covers the sign after the currency and the padding of single-digit cents: 5 minor units must
  // read 0.05, not 0.5.
  EXPECT_EQ(format_money_plain("KES", 150'050), "KES 1500.50");
  EXPECT_EQ(format_money_plain("KES", -1'200), "KES -12.00");
  EXPECT_EQ(format_money_plain("ZAR", 5), "ZAR 0.05");
}

TEST(DedupKeys, EqualIntentsShareAKey) {
  // Reports a failure with the text that caused it and returns an empty string, so the comparisons
  // below can still run.
  const auto key = [](std::string_view text) {
    const auto made = dedup_key(parse_json(text));
    EXPECT_TRUE(made) << text;
    return made ? *made : std::string();
  };
  const std::string base = key(R"({"op":"transaction.create","amount":"12.5","date":"2026-01-02",
      "notes":"a","details":null,"lines":[{"quantity":"2","description":"x","unitPrice":"3"}]})");
  EXPECT_TRUE(base.starts_with("transaction.create:"));
  // A SHA-256 digest is 32 bytes, so 64 hexadecimal digits follow the prefix.
  EXPECT_EQ(base.size(), std::string("transaction.create:").size() + 64);
  // The same intent in another form: fields reordered, 12.5 written as 12.50, 2 as 2.000 and 3 as
  // 3.00, the note, null and description left out, and a reason added. None of this may change the
  // key.
  EXPECT_EQ(base, key(R"({"lines":[{"unitPrice":"3.00","quantity":"2.000"}],"date":"2026-01-02",
      "amount":"12.50","op":"transaction.create","reason":"dropped outside stock.adjust"})"));
  // One cent more, 1251 against 1250, has to give a different key.
  EXPECT_NE(base, key(R"({"op":"transaction.create","amount":"12.51","date":"2026-01-02",
      "lines":[{"quantity":"2","unitPrice":"3"}]})"));
  // In a stock adjustment the reason is part of the intent, so here it must change the key.
  EXPECT_NE(key(R"({"op":"stock.adjust","reason":"damaged"})"),
            key(R"({"op":"stock.adjust","reason":"stolen"})"));
  EXPECT_EQ(dedup_normal_form(parse_json(R"({"op":"x","amount":"1.2.3"})")).error().message,
            kDecimalForm);
}

TEST(ValueTrust, EveryProposedValueIsLabelledBySource) {
  // Has a matched amount at two depths, 150 and 150.00, both equal to the typed 15000. It also has
  // an unmatched cost, a contact, a null amount and a quantity; the last two must produce no
  // source.
  const Json operations = parse_json(R"([{"op":"bill.create","draft":{"contactId":"c-1",
      "lines":[{"unitPrice":"150.00","quantity":"2"},{"unitCost":"99","amount":null}]},
      "amount":"150"}])");
  const std::int64_t typed[] = {15'000};
  std::vector<changes::AiValueSource> sources;
  ASSERT_TRUE(value_trust_sources(operations, "operations", false, typed, sources));
  const std::string resolved = "Resolved book record; review before approving";
  // The order is part of the expectation: keys are walked in ascending order, so "amount" comes
  // before "draft" although it was written after it.
  EXPECT_EQ(sources, (std::vector<changes::AiValueSource>{
                         {"operations[0].amount", "Typed request", true},
                         {"operations[0].draft.contactId", resolved, false},
                         {"operations[0].draft.lines[0].unitPrice", "Typed request", true},
                         {"operations[0].draft.lines[1].unitCost", resolved, false},
                     }));
  // Sources are appended, so the list is emptied before the second walk.
  sources.clear();
  // Same input, now tainted: even the two amounts that equal the typed one must lose their trust.
  ASSERT_TRUE(value_trust_sources(operations, "operations", true, typed, sources));
  for (const changes::AiValueSource& source : sources) {
    EXPECT_EQ(source.source, "Untrusted thread content; check against the source document");
    EXPECT_FALSE(source.trusted) << source.path;
  }
  // Exponent notation is not a valid decimal string, and the error must reach the caller instead
  // of becoming a label.
  EXPECT_FALSE(value_trust_sources(parse_json(R"({"cost":"1e3"})"), "x", false, typed, sources));
}

// Gives each test a database with a stored company, and helpers that turn typed messages and
// operation JSON into a checked plan.
class IntentCheck : public test_support::DispatchTest {
 protected:
  void SetUp() override {
    DispatchTest::SetUp();
    const Json company = {{"name", "Duka"},
                          {"packId", "ke"},
                          {"packVersion", "1"},
                          {"currency", "KES"},
                          {"fiscalYearStart", "01-01"},
                          {"createdAt", test_support::kFixedNow},
                          {"startDate", "2024-01-01"},
                          {"lockDate", nullptr}};
    // check_change_intent reads the book context before comparing anything and needs its currency
    // and time zone, so the company has to be stored first.
    ASSERT_TRUE(set_meta_value(*ctx, "company", company.dump()));
  }

  changes::AiChangeSave request(std::vector<std::string> typed, std::string_view operations) {
    changes::AiChangeSave save;
    save.call_id = "call-1";
    save.title = "t";
    save.typed_messages = std::move(typed);
    // Operations go through the real reader, so a test cannot use a shape that a proposal could
    // not have.
    const auto read = changes::read_change_operations(parse_json(operations));
    EXPECT_TRUE(read) << operations;
    if (read) save.operations = *read;
    return save;
  }

  core::Result<changes::Plan> check(const changes::AiChangeSave& save,
                                    std::optional<std::string_view> change_id = std::nullopt) {
    // The plan starts without steps, preconditions or expected results. No total is added to the
    // planned amounts, and a typed document number has nothing to match.
    changes::Plan plan;
    TAVORO_TRY(check_change_intent(*ctx, assistant_context_reads(), plan, save, change_id));
    return plan;
  }
};

// One line of 3 units at 1500.50, dated 2026-01-02. Several tests depend on these values, and the
// note "first" is replaced in one of them.
constexpr std::string_view kInvoice = R"([{"op":"invoice.create","contactId":"c-1",
    "date":"2026-01-02","notes":"first","lines":[{"description":"Maize","quantity":"3",
    "unitPrice":"1500.50"}]}])";

TEST_F(IntentCheck, MismatchesBetweenTheTypedRequestAndThePlan) {
  // Mixes matching and stray values. The 3 units, 1,500.50 and 2026-01-02 are in the plan and give
  // no message; 7 bags, 2026-01-03 and INV-9 are not and give one each, in the fixed order
  // quantity, date, document.
  const auto plan = check(request({"Invoice Baraka for 3 units at 1,500.50 on 2026-01-02, not "
                                   "2026-01-03; see INV-9 and 7 bags"},
                                  kInvoice));
  ASSERT_TRUE(plan) << plan.error().message;
  EXPECT_EQ(plan->preview.intent_mismatches,
            (std::vector<std::string>{
                "The stated quantity 7.000 is not used in this plan.",
                "You mentioned 2026-01-03; no planned date uses it.",
                "You named INV-9; check that this plan uses the intended document.",
            }));
  EXPECT_TRUE(plan->preview.interpretation.empty());
  ASSERT_EQ(plan->dedup_keys.size(), 1u);
  EXPECT_TRUE(plan->dedup_keys[0].starts_with("invoice.create:"));

  // 90000 was typed and 150050 is planned, so the difference shows from both sides: one message
  // for the planned amount and one for the typed one.
  const auto untyped = check(request({"Invoice Baraka for 3 units at 900"}, kInvoice));
  ASSERT_TRUE(untyped);
  EXPECT_EQ(untyped->preview.intent_mismatches,
            (std::vector<std::string>{
                "The plan uses KES 1500.50; that amount was not in your typed request. Check it "
                "before approving.",
                "You mentioned KES 900.00; no planned amount uses it.",
            }));
}

TEST_F(IntentCheck, WithoutTypedMessagesAnAmountNeedsApproval) {
  const auto plan = check(request({}, kInvoice));
  ASSERT_TRUE(plan);
  EXPECT_EQ(
      plan->preview.interpretation,
      std::vector<std::string>{"No typed amount evidence is available; approval is required."});
  // Issuing an invoice carries no amount of its own, so the note about missing amount evidence
  // must stay away even though nothing was typed.
  const auto issue = check(request({}, R"([{"op":"invoice.issue","id":"i-1"}])"));
  ASSERT_TRUE(issue);
  EXPECT_TRUE(issue->preview.interpretation.empty());
}

TEST_F(IntentCheck, TheWordsTodayAndTomorrowStandForBookDates) {
  const auto plan = check(request({"Invoice for 3 units at 1500.50 dated today"}, kInvoice));
  ASSERT_TRUE(plan);
  // Quantity and amount match, so the single message has to come from "today", which was turned
  // into a date other than the invoice's 2026-01-02.
  ASSERT_EQ(plan->preview.intent_mismatches.size(), 1u);
  EXPECT_TRUE(plan->preview.intent_mismatches[0].starts_with("You mentioned 20"));
}

TEST_F(IntentCheck, ApprovalThresholdsAreNeverInferred) {
  const auto policy = [](std::string_view over) {
    return R"([{"op":"approval_policy.save","policy":{"docKind":"bill","over":")" +
           std::string(over) + R"(","approvers":["Owner"]}}])";
  };
  const std::string never =
      "MISSING_VALUE Ask the user for the approval threshold; never infer an amount.";
  // A zero threshold passes only with a word such as "every ". A threshold of 5000.00 is 500000
  // minor units and needs the same figure typed; 4,000 gives 400000 and is refused.
  const struct {
    std::string typed;
    std::string over;
    std::string outcome;
  } cases[] = {
      {"Every bill needs my approval", "0", "passes"},
      {"Bills need my approval", "0", never},
      {"Bills over 5,000 need approval", "5000.00", "passes"},
      {"Bills over 4,000 need approval", "5000.00", never},
  };
  for (const auto& c : cases) {
    const auto plan = check(request({c.typed}, policy(c.over)));
    // Success and error are both turned into text, so one table column can hold either outcome.
    EXPECT_EQ(plan ? "passes" : plan.error().code + " " + plan.error().message, c.outcome)
        << c.typed;
  }
}

// Earlier proposals of the last seven days with a shared key, whatever their
// status, except the change being applied itself.
TEST_F(IntentCheck, EarlierProposalsWithTheSameKeyAreListed) {
  // The first run supplies the real dedup keys, which are then stored as if they came from earlier
  // proposals.
  const auto first = check(request({"3 units at 1500.50"}, kInvoice));
  ASSERT_TRUE(first);
  const Json keys = first->dedup_keys;
  const auto store = [&](std::string_view id, std::string_view created_at, const Json& stored) {
    // Stored as rejected to show that status does not matter. The user id has to be the one the
    // check derives for this session, or the rows would not be found.
    ASSERT_TRUE(sql_execute(
        db(),
        "INSERT INTO ai_changesets(id,user_id,created_at,dedup_keys,status,class,kinds,"
        "tainted,preview_hash,record) VALUES(?,?,?,?,'rejected','Draft','[]',0,'h','{}')",
        {std::string(id), std::string("device-owner"), std::string(created_at), stored.dump()}));
  };
  // Of the three rows, this one has the right key but is years too old, the second is recent with
  // the same key, and the third is recent with another key. Only the second may be reported.
  store("c-old", "2020-01-01T00:00:00Z", keys);
  store("c-1", test_support::kFixedNow, keys);
  store("c-other", test_support::kFixedNow, parse_json(R"(["invoice.create:0"])"));
  // Changes the note alone. Notes are left out of the key, so the proposal still counts as a
  // repeat.
  std::string notes_changed(kInvoice);
  notes_changed.replace(notes_changed.find("first"), 5, "other");
  const auto again = check(request({"3 units at 1500.50"}, notes_changed));
  ASSERT_TRUE(again);
  EXPECT_EQ(again->preview.duplicates,
            std::vector<std::string>{
                "This looks like an earlier proposal (c-1). Check whether it has already been "
                "recorded."});
  // Passing c-1 as the change being applied removes the only match.
  const auto applying = check(request({"3 units at 1500.50"}, notes_changed), "c-1");
  ASSERT_TRUE(applying);
  EXPECT_TRUE(applying->preview.duplicates.empty());
}

// A payment already recorded (and not reversed) with the invoice, date and
// amount of a planned one is listed; a transaction's required texts are
// checked before its lookup.
TEST_F(IntentCheck, PlannedMoneyAlreadyInTheBooksIsListed) {
  // Foreign keys are switched off so the payments can stand without the invoices, entries and
  // account they name. 25000 is 250.00 in minor units; p-2 differs from p-1 in carrying a reversal
  // entry.
  exec(R"(PRAGMA foreign_keys=OFF;
    INSERT INTO invoice_payments(id,invoice_id,entry_id,amount,date,money_account_id,
                                 reversal_entry_id)
    VALUES('p-1','inv-1','e-1',25000,'2026-01-02','a-1',NULL),
          ('p-2','inv-2','e-2',25000,'2026-01-02','a-1','e-3');)");
  const auto payment = [&](std::string_view invoice) {
    return R"([{"op":"invoice.record_payment","id":")" + std::string(invoice) +
           R"(","amount":"250.00","date":"2026-01-02","accountId":"a-1"}])";
  };
  const auto paid = check(request({"250 on 2026-01-02"}, payment("inv-1")));
  ASSERT_TRUE(paid) << paid.error().message;
  EXPECT_EQ(
      paid->preview.duplicates,
      std::vector<std::string>{"A payment with this invoice, date and amount already exists."});
  // Date and amount match p-2 as well, but its reversal keeps it from counting as a duplicate.
  const auto reversed = check(request({"250 on 2026-01-02"}, payment("inv-2")));
  ASSERT_TRUE(reversed);
  EXPECT_TRUE(reversed->preview.duplicates.empty());

  // Holds the texts a transaction needs, with no contact, so the lookup runs with a null contact
  // and -1000 as the amount. No such entry is stored, and the check must pass without a message.
  const auto transaction = check(request({}, R"([{"op":"transaction.create","date":"2026-01-02",
      "accountId":"a-1","amount":"10.00","direction":"out","categoryId":"a-2","details":"Fuel"}])"));
  ASSERT_TRUE(transaction) << transaction.error().message;
  EXPECT_TRUE(transaction->preview.duplicates.empty());
}

}  // namespace
}  // namespace tavoro::db
