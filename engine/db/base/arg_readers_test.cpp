/*
 * Checks the argument readers and the query records by parsing JSON literals and comparing the
 * typed result, or the exact error, with what is expected. Literals go through parse, then a
 * reader, then either a comparison or expect_refused, which compares the whole error and not just
 * the fact of failure. The record tests at the end share expect_reads, which calls the record
 * reader directly. The tests keep no state between them and can run in any order.
 */
#include "db/base/arg_readers.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "db/base/query_records.hpp"

namespace tavoro::db {
namespace {

using core::Json;

// A malformed literal fails the test here with its own text, so a typing slip in a test is not
// mistaken for a reader's refusal.
Json parse(std::string_view text) {
  const Json value = core::parse_json(text);
  EXPECT_FALSE(value.is_discarded()) << text;
  return value;
}

// The two refusals most tests expect: the general fields error, and the date error for a date that
// the input check finds under a member's name.
const core::EngineError kFields = core::invalid_input(core::kCheckFields);
const core::EngineError kBadDate = core::invalid_date(core::kInvalidDateMessage);

// The value of a read that must succeed (a default value after a failed check).
template <class T>
T read_ok(const core::Result<T>& read) {
  // The message is built only when the expectation fails, so error() is not called on a successful
  // read.
  EXPECT_TRUE(read) << read.error().message;
  return read ? *read : T{};
}

// Returns void because ASSERT_FALSE needs it. The assertion leaves only this helper, before
// error() is called on a read that succeeded; the calling test then goes on with its next case.
template <class T>
void expect_refused(const core::Result<T>& read, const core::EngineError& error,
                    std::string_view text) {
  ASSERT_FALSE(read) << text;
  EXPECT_EQ(read.error(), error) << text;
}

TEST(ArgReaders, ScalarReaders) {
  EXPECT_EQ(parse_id_arg(parse(R"("inv-1")")), "inv-1");
  expect_refused(parse_id_arg(parse(R"("")")), kFields, "empty id");
  expect_refused(parse_id_arg(parse(R"("a\u0007")")), kFields, "control character");
  expect_refused(parse_id_arg(parse("1")), kFields, "number id");

  // Empty text is a value for the text reader, though the same input is refused as an identifier
  // above.
  EXPECT_EQ(parse_text_arg(parse(R"("")")), "");
  expect_refused(parse_text_arg(parse("null")), kFields, "null text");

  // Null and "" must stay apart: the first gives no value, the second gives an empty text.
  EXPECT_EQ(read_ok(parse_optional_text_arg(parse("null"))), std::nullopt);
  EXPECT_EQ(read_ok(parse_optional_text_arg(parse(R"("")"))), "");
  EXPECT_EQ(read_ok(read_checked_text_arg(parse("null"))), std::nullopt);
  EXPECT_EQ(read_ok(read_checked_text_arg(parse(R"("c-9")"))), "c-9");
  expect_refused(read_checked_text_arg(parse(R"("")")), kFields, "empty optional id");

  // List items follow the text rule, so "" is kept as an item, while a null item refuses the whole
  // list.
  EXPECT_EQ(read_checked_text_list_arg(parse(R"(["a",""])")), (std::vector<std::string>{"a", ""}));
  expect_refused(read_checked_text_list_arg(parse(R"(["a",null])")), kFields, "null item");
  expect_refused(read_checked_text_list_arg(parse(R"("a")")), kFields, "not a list");
}

TEST(ArgReaders, TrueOrFalseIsNeverGuessed) {
  EXPECT_EQ(parse_command_input_bool(parse("true")), true);
  // The whole result is compared with false, so a refused read would not pass as a false value.
  EXPECT_EQ(parse_command_input_bool(parse("false")), false);
  // A missing argument arrives as null and is refused, not read as false.
  for (const std::string_view text : {"null", "0", "1", "\"true\"", "[true]", "{}"}) {
    expect_refused(parse_command_input_bool(parse(text)), kFields, text);
  }
}

TEST(ArgReaders, WholeNumberReaders) {
  EXPECT_EQ(read_checked_int_arg(parse("0")), 0U);
  // 2^64 - 1 does not fit a signed 64-bit integer, so this case fails if the reader goes through a
  // signed type.
  EXPECT_EQ(read_checked_int_arg(parse("18446744073709551615")), 18446744073709551615U);
  EXPECT_EQ(read_checked_count_arg(parse("0")), 0U);
  EXPECT_EQ(read_checked_count_arg(parse("4294967295")), 4294967295U);
  // "1.0" is refused although its value is whole, because JSON parsing makes it a floating-point
  // number.
  for (const std::string_view text : {"-1", "2.5", "1.0", "\"3\"", "null", "true"}) {
    expect_refused(read_checked_int_arg(parse(text)), kFields, text);
  }
  // 4294967296 is 2^32, one above the largest count; cut to 32 bits it would read as 0, so it has
  // to be refused.
  for (const std::string_view text : {"-1", "1.5", "4294967296"}) {
    expect_refused(read_checked_count_arg(parse(text)), kFields, text);
  }
}

TEST(ArgReaders, EtimsDocumentInput) {
  EtimsEnqueueInput sale;
  sale.kind = EtimsDocumentKind::Sale;
  sale.invoice_id = "inv-1";
  sale.ref = "INV-0001";
  sale.subtotal = 10000;
  sale.tax = 1600;
  EXPECT_EQ(
      read_etims_document_input(parse(
          R"({"kind":"sale","invoiceId":"inv-1","ref":"INV-0001","subtotal":10000,"tax":1600})")),
      sale);

  // Copied from the sale, so the id, ref, subtotal of 10000 and tax of 1600 carry over and only
  // three fields differ.
  EtimsEnqueueInput credit = sale;
  credit.kind = EtimsDocumentKind::CreditNote;
  credit.original_ref = "INV-0001";
  credit.payload = core::RawJson(parse(R"({"items":[{"qty":2}]})"));
  const std::string_view as_object =
      R"({"kind":"credit_note","invoiceId":"inv-1","ref":"INV-0001","originalRef":"INV-0001",
          "payload":{"items":[{"qty":2}]},"subtotal":10000,"tax":1600})";
  // The list form goes by position: kind, invoiceId, ref, originalRef, payload, subtotal, tax.
  // Moving a member in the record's declaration order would break this case while the object form
  // still passed.
  const std::string_view as_array =
      R"(["credit_note","inv-1","INV-0001","INV-0001",{"items":[{"qty":2}]},10000,1600])";
  EXPECT_EQ(read_etims_document_input(parse(as_object)), credit);
  EXPECT_EQ(read_etims_document_input(parse(as_array)), credit);

  // Only a member named payload is spared the input check; in the list form the
  // payload has no name, so the dates inside it are checked.
  EXPECT_TRUE(read_etims_document_input(parse(
      R"({"kind":"sale","invoiceId":"i","ref":"R","payload":{"date":"x"},"subtotal":1,"tax":0})")));
  // The null holds the place of originalRef, so that the object after it lands in the payload's
  // position.
  expect_refused(read_etims_document_input(parse(R"(["sale","i","R",null,{"date":"x"},1,0])")),
                 kBadDate, "date inside a listed payload");

  expect_refused(read_etims_document_input(parse(
                     R"({"kind":"invoice","invoiceId":"inv-1","ref":"R","subtotal":1,"tax":0})")),
                 kFields, "unknown kind");
  // Three items leave the required subtotal and tax without values.
  expect_refused(read_etims_document_input(parse(R"(["sale","inv-1","R"])")), kFields,
                 "list too short");
  // A fractional amount has its own error, unlike the fractional whole numbers above, which give
  // the fields error.
  expect_refused(read_etims_document_input(parse(
                     R"({"kind":"sale","invoiceId":"inv-1","ref":"R","subtotal":1.5,"tax":0})")),
                 core::invalid_amount(core::kInvalidAmountMessage), "fraction");
}

TEST(ArgReaders, FromToInput) {
  // Both ends are optional, so an empty object equals a default range.
  EXPECT_EQ(read_from_to_input(parse("{}")), EntryRange{});
  EXPECT_EQ(read_from_to_input(parse(R"({"from":"2024-01-01","to":null})")),
            (EntryRange{"2024-01-01", std::nullopt}));
  // A leading null leaves the start open while the second item still fills the end.
  EXPECT_EQ(read_from_to_input(parse(R"([null,"2024-12-31"])")),
            (EntryRange{std::nullopt, "2024-12-31"}));
  // The text has the shape of a date, but February 2024 has 29 days, so the calendar check must
  // refuse it.
  expect_refused(read_from_to_input(parse(R"({"from":"2024-02-30"})")), kBadDate, "bad from");
  // In the list form the members have no names, so the record refuses the date.
  expect_refused(read_from_to_input(parse(R"(["2024-02-30"])")), kFields, "bad listed date");
}

TEST(ArgReaders, EntryDraft) {
  // A draft with two lines, 50000 and -50000, which sum to zero. Each line sets different optional
  // members, so that nested dimensions, memo and contact are all read once.
  const auto draft = read_checked_entry_draft_arg(parse(R"({
      "date":"2024-03-31","memo":"Rent","source":"manual","sourceRef":null,
      "lines":[{"accountId":"a-rent","amount":50000,"dims":{"branch":"b-1"}},
               {"accountId":"a-bank","amount":-50000,"memo":"March","contactId":"c-1"}]})"));
  // Stops the test before the draft is dereferenced; the size assertion below protects the
  // indexing in the same way.
  ASSERT_TRUE(draft) << draft.error().message;
  EXPECT_EQ(draft->date, "2024-03-31");
  EXPECT_EQ(draft->source, core::EntrySource::Manual);
  EXPECT_EQ(draft->source_ref, std::nullopt);
  ASSERT_EQ(draft->lines.size(), 2U);
  EXPECT_EQ(draft->lines[0].dims.branch, "b-1");
  EXPECT_EQ(draft->lines[1].amount, -50000);
  EXPECT_EQ(draft->lines[1].contact_id, "c-1");

  expect_refused(read_checked_entry_draft_arg(
                     parse(R"({"date":"2024-03-31","memo":"m","source":"gift","lines":[]})")),
                 kFields, "unknown source");
  // Strictness reaches nested records: a dimension name that is not known refuses the whole draft.
  expect_refused(read_checked_entry_draft_arg(parse(
                     R"({"date":"2024-03-31","memo":"m","source":"manual",
                         "lines":[{"accountId":"a","amount":1,"dims":{"region":"x"}}]})")),
                 kFields, "unknown dimension");
}

// An enumeration value may be written as its word or as an object with that word as its one key
// and null as its value.
TEST(ArgReaders, EnumerationsAsWordOrUnitObject) {
  EXPECT_EQ(read_stock_export_kind_arg(parse(R"("movements")")), StockExportKind::Movements);
  EXPECT_EQ(read_stock_export_kind_arg(parse(R"({"items":null})")), StockExportKind::Items);
  // Covers the near misses: a capital letter, an unknown word, a key with a value other than null,
  // two keys at once and no key at all.
  for (const std::string_view text : {"null", R"("Items")", R"("stock")", R"({"items":true})",
                                      R"({"items":null,"movements":null})", "1", "{}"}) {
    expect_refused(read_stock_export_kind_arg(parse(text)), kFields, text);
  }
  EXPECT_EQ(core::read_checked_value<as_post_on>(parse(R"("payDate")")), PostOn::PayDate);
  EXPECT_EQ(core::read_checked_value<as_post_on>(parse(R"({"payDate":null})")), PostOn::PayDate);
  expect_refused(core::read_checked_value<as_post_on>(parse(R"({"payDate":true})")), kFields,
                 "unit with a value");
  EXPECT_EQ(core::read_checked_value<as_short_run_basis>(parse(R"("perPeriod")")),
            ShortRunBasis::PerPeriod);
}

TEST(ArgReaders, TextIdMap) {
  const auto ids = read_text_id_map(parse(R"({"paye":"a-2","nssf":"a-1"})"));
  ASSERT_TRUE(ids);
  // The input has paye first, but the map is ordered by key, so nssf comes first in the result.
  EXPECT_EQ(*ids, (std::map<std::string, std::string>{{"nssf", "a-1"}, {"paye", "a-2"}}));
  EXPECT_EQ(read_text_id_map(parse("{}")), (std::map<std::string, std::string>{}));
  // An empty identifier refuses the map, whereas the empty object above is a valid map with no
  // entries.
  for (const std::string_view text : {R"({"paye":1})", R"({"paye":""})", R"(["a"])", "null"}) {
    expect_refused(read_text_id_map(parse(text)), kFields, text);
  }
}

// ---- query records ---------------------------------------------------------------

template <class Record>
void expect_reads(std::string_view text, const Record& expected) {
  // The record type is deduced from the expected value, so each call names its record only once.
  const core::Result<Record> read = core::read_checked_record<Record>(parse(text));
  ASSERT_TRUE(read) << text << ": " << read.error().message;
  EXPECT_EQ(*read, expected) << text;
}

// Expected records are filled by position, so reordering a record's fields changes what these
// lines mean.
TEST(QueryRecords, EachReadsItsMembers) {
  expect_reads(
      R"({"limit":50,"offset":100,"moneyAccountId":"m-1","search":"rent",
                   "from":"2024-01-01","to":"2024-01-31","direction":"out"})",
      MoneyHistoryQuery{50, 100, "m-1", "rent", "2024-01-01", "2024-01-31", MoneyDirection::Out});
  // Equal to a default record because the default limit is 0 and the other members are absent.
  expect_reads(R"({"limit":0})", MoneyHistoryQuery{});
  expect_reads(R"({"periodEnd":"2024-06-30"})", PracticeSummaryQuery{"2024-06-30"});
  expect_reads(R"({"months":12,"to":"2024-06-30"})", MonthlyTotalsInput{12, "2024-06-30"});
  expect_reads(R"({"kind":"project","archived":false})",
               DimensionQuery{DimensionKind::Project, false, std::nullopt});
  expect_reads(R"({})", DimensionQuery{});
  // The limit is the largest 32-bit value, and the skipped second field shows that a missing "to"
  // stays absent.
  expect_reads(R"({"from":"2024-01-01","actorId":"owner","limit":4294967295,"cursor":"c"})",
               AuditLogQuery{"2024-01-01", std::nullopt, "owner", 4294967295U, "c"});
  expect_reads(R"({"today":"2024-02-29"})", PayrollNextQuery{"2024-02-29"});
  expect_reads(R"({"limit":20})", ApprovalInboxRowsQuery{20});
  expect_reads(R"({"locationId":"loc-1"})", StockAlertsQuery{"loc-1", std::nullopt});
  expect_reads(R"({"asAt":"2024-05-31"})", ReceivablesAgeingQuery{"2024-05-31"});
  expect_reads(R"({"asAt":"2024-05-31"})", PeopleTodayQuery{"2024-05-31"});
  expect_reads(R"({"from":"2024-01-01","to":"2024-03-31"})",
               SalesSummaryQuery{"2024-01-01", "2024-03-31"});
  // Zero days is a real value here; leaving the member out is refused in the next test.
  expect_reads(R"({"asAt":"2024-05-31","dueWithinDays":0})",
               ReceivablesSummaryQuery{"2024-05-31", 0});
  expect_reads(
      R"({"kind":"branch","code":"NBO","name":"Nairobi","isDefault":true})",
      SaveDimension{std::nullopt, DimensionKind::Branch, "NBO", "Nairobi", std::nullopt, true});
}

TEST(QueryRecords, RefusalsOfTheReaders) {
  // An unknown member is refused, not ignored, even when every required member is present and
  // valid.
  const auto extra = core::read_checked_record<SalesSummaryQuery>(
      parse(R"({"from":"2024-01-01","to":"2024-03-31","branchId":"b-1"})"));
  expect_refused(extra, kFields, "extra member");
  // The date is under a named member, so the date error is returned and not the fields error.
  const auto month13 = core::read_checked_record<SalesSummaryQuery>(
      parse(R"({"from":"2024-13-01","to":"2024-03-31"})"));
  expect_refused(month13, kBadDate, "month 13");
  expect_refused(core::read_checked_record<MoneyHistoryQuery>(parse(R"({"limit":4294967296})")),
                 kFields, "limit over 32 bits");
  expect_refused(
      core::read_checked_record<MoneyHistoryQuery>(parse(R"({"limit":1,"direction":"up"})")),
      kFields, "direction");
  expect_refused(
      core::read_checked_record<ReceivablesSummaryQuery>(parse(R"({"asAt":"2024-05-31"})")),
      kFields, "missing dueWithinDays");
  // Null counts as a missing value, so a required date gives the fields error and not the date
  // error.
  expect_refused(core::read_checked_record<PayrollNextQuery>(parse(R"({"today":null})")), kFields,
                 "null for a required date");
  expect_refused(
      core::read_checked_record<SaveDimension>(parse(R"({"kind":"region","code":"X","name":"X"})")),
      kFields, "dimension kind");
}

}  // namespace
}  // namespace tavoro::db
