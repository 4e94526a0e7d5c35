/*
 * Pins the JSON form of the ledger records from both directions. Replies are read from fixed text
 * and written back, and the result must equal the input byte for byte; request bodies are built in
 * C++ and compared with the exact text expected. The refusal table then breaks valid texts one
 * piece at a time and checks the reason given. Many cases are edits of one shared device state, so
 * a change to that text reaches most of the tests here.
 */
#include "etims-agent/records/ledger_records.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "etims-agent/testing/record_texts.hpp"

namespace tavoro::etims {
namespace {

using testing::expect_refusals;
using testing::expect_round_trip;
using testing::refusal;
using testing::RefusalCase;
using testing::replaced;

// The adjacent literals join into one compact text without spaces between members, in the order of
// the specs, which is what lets written output be compared with it directly. Other tests cut or
// replace exact pieces of it, so an edit here has to be matched in their search strings.
constexpr std::string_view kLedgerState =
    R"({"deviceId":"dev-7","role":"master","installId":"inst-1","environment":"sandbox",)"
    R"("tin":"P051234567X","bhfId":"00","serial":"SN-0042","sdcId":"KRACU0100000001",)"
    R"("mrcNo":"WIS01000001","installDate":"20240101",)"
    R"("lease":{"holder":"inst-1","mine":true,"block":{"id":"blk-3","size":50,"used":7},)"
    R"("holderSeenAt":1717160529000},)"
    R"("tills":[{"installId":"inst-2","name":"Front till","role":"till",)"
    R"("pairedAt":1717160000000,"revoked":false,"seenAt":1717160529000}],)"
    R"("settings":{"clientVersion":"1.4.0","offlineDays":2.5,"offlineAmountKes":20000000,)"
    R"("heartbeatSeconds":60,"blockSize":50}})";

TEST(LedgerRecords, TheDeviceStateReadsAndWritesBackByteForByte) {
  const LedgerState state = expect_round_trip<LedgerState>(kLedgerState);
  // Comparing the optional with a plain BlockStatus also fails when the block is none, so no
  // separate presence check is needed.
  EXPECT_EQ(state.lease.block, (BlockStatus{"blk-3", 50, 7}));
  // 2.5 has an exact binary form, so plain equality is sound for this double.
  EXPECT_EQ(state.settings.offline_days, 2.5);
  // An ASSERT rather than an EXPECT: it ends the test before tills[0] would index an empty vector.
  ASSERT_EQ(state.tills.size(), 1u);
  EXPECT_EQ(state.tills[0].name, "Front till");
  EXPECT_EQ(state.tills[0].paired_at, 1717160000000);
}

TEST(LedgerRecords, ALeaseWithoutABlockAndAnEmptyTillListRead) {
  // Two ways of having no block: here the whole member is cut out, and in the next text it stays
  // with null as its value.
  const std::string no_block =
      replaced(kLedgerState, R"("block":{"id":"blk-3","size":50,"used":7},)", "");
  const std::string null_block =
      replaced(kLedgerState, R"({"id":"blk-3","size":50,"used":7})", "null");
  auto without = read_record_text<LedgerState>(no_block);
  ASSERT_TRUE(without) << without.error().what;
  EXPECT_EQ(without->lease.block, std::nullopt);
  // Written back, the block that is none is null, in its place.
  EXPECT_EQ(write_record_text(*without), null_block);
  // The null form is the one that survives a round trip. The text without the member reads to the
  // same record but is written back longer, with "block":null.
  expect_round_trip<LedgerState>(null_block);

  // Cuts out the array's one element and leaves "tills":[]. The search string spans two of the
  // fixture's literals, which works because they are already joined.
  const std::string no_tills = replaced(
      kLedgerState,
      R"({"installId":"inst-2","name":"Front till","role":"till","pairedAt":1717160000000,"revoked":false,"seenAt":1717160529000})",
      "");
  EXPECT_TRUE(expect_round_trip<LedgerState>(no_tills).tills.empty());
}

TEST(LedgerRecords, UnknownMembersAnywhereAreSkippedAndTheArrayFormReads) {
  // Adds one unknown member inside the lease, with an object and an array nested in it, and
  // another at the end of the settings. The reader has to step over a whole nested value as well
  // as a simple one.
  const std::string newer =
      replaced(replaced(kLedgerState, R"("mine":true,)", R"("mine":true,"region":{"deep":[1,2]},)"),
               R"("blockSize":50)", R"("blockSize":50,"beta":true)");
  auto read = read_record_text<LedgerState>(newer);
  ASSERT_TRUE(read) << read.error().what;
  // Unknown members are dropped, not kept, so writing gives the text as it was before the
  // additions.
  EXPECT_EQ(write_record_text(*read), kLedgerState);

  // The array form has no names, so position alone decides: 12, 7, 9 and 3 differ, and a changed
  // spec order would show up in the comparison. Writing always gives the object form.
  auto numbers = read_record_text<Numbers>("[12,7,9,3]");
  ASSERT_TRUE(numbers) << numbers.error().what;
  EXPECT_EQ(*numbers, (Numbers{12, 7, 9, 3}));
  EXPECT_EQ(write_record_text(*numbers), R"({"invcNo":12,"curRcptNo":7,"totRcptNo":9,"rptNo":3})");
}

TEST(LedgerRecords, RepliesReadAndWriteBackByteForByte) {
  // Includes a negative returnCents, which must keep its sign through reading and writing.
  expect_round_trip<Allocation>(
      R"({"ref":"INV-1","numbers":{"invcNo":101,"curRcptNo":55,"totRcptNo":101,"rptNo":4},)"
      R"("totals":{"normalCents":1160000,"returnCents":-2500}})");
  expect_round_trip<BlockReply>(
      R"({"block":{"id":"blk-9","size":50,"first":{"invcNo":1,"curRcptNo":1,"totRcptNo":1,)"
      R"("rptNo":1},"totals":{"normalCents":0,"returnCents":0}}})");
  expect_round_trip<PairStart>(R"({"pairingId":"pair-1","expiresAt":1717160829000})");
  // A day without documents still carries every member of both halves.
  expect_round_trip<ZReportReply>(
      R"({"rptNo":12,"closedAt":1717189200000,"day":{"receipts":0,"firstRcptNo":0,)"
      R"("lastRcptNo":0,"normal":{"count":0,"firstRcptNo":0,"lastRcptNo":0,"amountCents":0,)"
      R"("taxCents":0},"returns":{"count":0,"amountCents":0,"taxCents":0}}})");
  // The fixture is a string_view, so it is turned into a std::string before being joined. The
  // nested ledger is then the same text the other tests use.
  const std::string registration =
      std::string(R"({"installId":"inst-1","installToken":"tok-s3cret","ledger":)") +
      std::string(kLedgerState) + "}";
  auto registered = read_record_text<Registration>(registration);
  ASSERT_TRUE(registered) << registered.error().what;
  EXPECT_EQ(registered->install_token.view(), "tok-s3cret");
  // Registration has no operator==, so equality is checked on the text. This also shows that the
  // token is written out as it was read.
  EXPECT_EQ(write_record_text(*registered), registration);
  const std::string join =
      std::string(R"({"sealed":"c2VhbGVk","installId":"inst-2","installToken":"t","ledger":)") +
      std::string(kLedgerState) + "}";
  auto joined = read_record_text<PairJoin>(join);
  ASSERT_TRUE(joined) << joined.error().what;
  EXPECT_EQ(write_record_text(*joined), join);
}

TEST(LedgerRecords, RequestBodiesAreWrittenInTheirOrder) {
  // Filled by position, so this follows the member order of the struct, while the expected text
  // follows the order of the spec. The four numbers in RegisterLast differ from one another, so a
  // mix-up between them would be seen.
  RegisterRequest reg{"production", "P051234567X", "00",       "SN-1", "KRACU01",
                      "WIS01",      "dvc-1",       "Duka Ltd", "Main", RegisterLast{10, 20, 3, 4},
                      "01012024",   "Front"};
  EXPECT_EQ(write_record_text(reg),
            R"({"environment":"production","tin":"P051234567X","bhfId":"00","serial":"SN-1",)"
            R"("sdcId":"KRACU01","mrcNo":"WIS01","dvcId":"dvc-1","taxpayerName":"Duka Ltd",)"
            R"("branchName":"Main","last":{"saleInvcNo":10,"rcptNo":20,"zreportRptNo":3,)"
            R"("pchsInvcNo":4},"installDate":"01012024","deviceName":"Front"})");
  // Shows an enum value of two words in its JSON form: DocKind::CreditNote becomes "credit_note".
  EXPECT_EQ(write_record_text(CloudAllocateRequest{"book-1", "doc-1", "tick", "cloud_ab",
                                                   DocKind::CreditNote, 500, 69, "dig"}),
            R"({"bookId":"book-1","docId":"doc-1","ticket":"tick","ref":"cloud_ab",)"
            R"("kind":"credit_note","amountCents":500,"taxCents":69,"cloudDigest":"dig"})");
  // The three numbers after the kind are invc_no, cur_rcpt_no and tot_rcpt_no, and the closing 7
  // is issued_at.
  SettleRequest settle{"blk-3", {SettleItem{"INV-9", DocKind::Sale, 9, 4, 9, 116000, 16000, 7}}};
  EXPECT_EQ(write_record_text(settle),
            R"({"blockId":"blk-3","used":[{"ref":"INV-9","kind":"sale","invcNo":9,"curRcptNo":4,)"
            R"("totRcptNo":9,"amountCents":116000,"taxCents":16000,"issuedAt":7}]})");
  EXPECT_EQ(write_record_text(AllocateRequest{"INV-1", DocKind::Sale, 100, 14}),
            R"({"ref":"INV-1","kind":"sale","amountCents":100,"taxCents":14})");
  // Requests with a single member are still written as objects, never as a bare value.
  EXPECT_EQ(write_record_text(LeaseRequest{true}), R"({"take":true})");
  EXPECT_EQ(write_record_text(BlockRequest{50}), R"({"size":50})");
  EXPECT_EQ(write_record_text(ZReportRequest{"20240531"}), R"({"date":"20240531"})");
  EXPECT_EQ(write_record_text(TillRevokeRequest{"inst-2"}), R"({"installId":"inst-2"})");
  EXPECT_EQ(write_record_text(PairJoinRequest{"pair-1", "Back"}),
            R"({"pairingId":"pair-1","deviceName":"Back"})");
}

TEST(LedgerRecords, ABrokenReplyIsRefusedWhole) {
  // A complete allocation that reads as it stands; the case that uses it removes just rptNo, so
  // the refusal can have no other cause.
  const std::string allocation =
      R"({"ref":"INV-1","numbers":{"invcNo":101,"curRcptNo":55,"totRcptNo":101,"rptNo":4},)"
      R"("totals":{"normalCents":1,"returnCents":0}})";
  // Each row gives a label, the reader for a type, the broken text and wording expected in the
  // reason. Integers are judged by how they are written: 12.0 and 1e2 are whole in value but
  // refused. 9223372036854775808 is one more than the largest signed 64-bit value. A known key
  // given twice is refused, although unknown keys are skipped. Where the fault is nested, the
  // reason names the inner struct, as with DayReturns inside a ZReportReply.
  expect_refusals({
      {"lease missing", refusal<LedgerState>,
       replaced(
           kLedgerState,
           R"("lease":{"holder":"inst-1","mine":true,"block":{"id":"blk-3","size":50,"used":7},"holderSeenAt":1717160529000},)",
           ""),
       "missing member `lease`"},
      {"lease null", refusal<LedgerState>,
       replaced(
           kLedgerState,
           R"({"holder":"inst-1","mine":true,"block":{"id":"blk-3","size":50,"used":7},"holderSeenAt":1717160529000})",
           "null"),
       "member `lease`: invalid null"},
      {"tills missing", refusal<LedgerState>,
       replaced(
           kLedgerState,
           R"("tills":[{"installId":"inst-2","name":"Front till","role":"till","pairedAt":1717160000000,"revoked":false,"seenAt":1717160529000}],)",
           ""),
       "missing member `tills`"},
      {"amount with a fraction", refusal<LedgerState>,
       replaced(kLedgerState, "20000000", "20000000.5"), "member `offlineAmountKes`"},
      {"block size as a string", refusal<LedgerState>,
       replaced(kLedgerState, R"("blockSize":50)", R"("blockSize":"50")"),
       "struct Settings: member `blockSize`: expected a 64-bit integer, found a string"},
      {"a till's flag as a number", refusal<LedgerState>,
       replaced(kLedgerState, R"("revoked":false)", R"("revoked":0)"), "struct Till"},
      {"numbers without rptNo", refusal<Allocation>, replaced(allocation, R"(,"rptNo":4)", ""),
       "struct Numbers: missing member `rptNo`"},
      {"a whole number written 12.0", refusal<Numbers>,
       R"({"invcNo":12.0,"curRcptNo":1,"totRcptNo":1,"rptNo":1})", "member `invcNo`"},
      {"an exponent", refusal<Numbers>, R"({"invcNo":1e2,"curRcptNo":1,"totRcptNo":1,"rptNo":1})",
       "member `invcNo`"},
      {"above the 64-bit range", refusal<Numbers>,
       R"({"invcNo":9223372036854775808,"curRcptNo":1,"totRcptNo":1,"rptNo":1})",
       "member `invcNo`"},
      {"a key given twice", refusal<Numbers>,
       R"({"invcNo":1,"curRcptNo":1,"totRcptNo":1,"rptNo":1,"rptNo":2})", "struct Numbers"},
      {"an array too short", refusal<Numbers>, "[1,2,3]", "expected an array of 4 values"},
      {"an array too long", refusal<Numbers>, "[1,2,3,4,5]", "expected an array of 4 values"},
      {"neither object nor array", refusal<Numbers>, R"("12")", "expected an object"},
      {"text after the record", refusal<Numbers>,
       R"({"invcNo":1,"curRcptNo":1,"totRcptNo":1,"rptNo":1} x)", "does not read"},
      {"a day's returns incomplete", refusal<ZReportReply>,
       R"({"rptNo":1,"closedAt":2,"day":{"receipts":0,"firstRcptNo":0,"lastRcptNo":0,)"
       R"("normal":{"count":0,"firstRcptNo":0,"lastRcptNo":0,"amountCents":0,"taxCents":0},)"
       R"("returns":{"count":0,"amountCents":0}}})",
       "struct DayReturns: missing member `taxCents`"},
      {"a registration without its token", refusal<Registration>,
       std::string(R"({"installId":"i","ledger":)") + std::string(kLedgerState) + "}",
       "missing member `installToken`"},
  });
  // The readers check kinds, not ranges.
  EXPECT_EQ(refusal<Numbers>(R"({"invcNo":-5,"curRcptNo":0,"totRcptNo":0,"rptNo":0})"), "");
  // An empty string from `refusal` means the text was read. offlineDays is given as 2 here, so a
  // double member takes a number without a fraction too.
  EXPECT_EQ(refusal<Settings>(R"({"clientVersion":"x","offlineDays":2,"offlineAmountKes":1,)"
                              R"("heartbeatSeconds":1,"blockSize":1})"),
            "");
}

TEST(LedgerRecords, AnInstallTokenLeavesNoCopyBehindWhenReplaced) {
  // The first token is longer than its replacement, 40 characters against 3, so a tail left over
  // from the old one would show in the view.
  SecretText token(std::string(40, 'k'));
  SecretText other(std::string(3, 'x'));
  token = other;
  EXPECT_EQ(token.view(), "xxx");
  // After the move the text must be in the new object alone. The check on the source relies on
  // SecretText emptying itself when moved from, which is a promise of that type and not of moves
  // in general.
  SecretText moved(std::move(token));
  EXPECT_EQ(moved.view(), "xxx");
  EXPECT_EQ(token.view(), "");  // NOLINT(bugprone-use-after-move): the source is wiped
}

}  // namespace
}  // namespace tavoro::etims
