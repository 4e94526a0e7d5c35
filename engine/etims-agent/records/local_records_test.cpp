/*
 * Checks the agent's own records against exact JSON texts, and the PLU order against a small list.
 * A sample text is read into a record and written again, so key order, null for none and number
 * format are pinned together. Changed copies of the same samples then show what the reader refuses
 * and which member it names.
 */
#include "etims-agent/records/local_records.hpp"

#include <gtest/gtest.h>

#include <string>

#include "etims-agent/testing/record_texts.hpp"

namespace tavoro::etims {
namespace {

using testing::expect_refusals;
using testing::expect_round_trip;
using testing::refusal;
using testing::replaced;

// Written the way the writer puts it, with members in spec order, no spaces and null for each
// none, so that it can serve for the round trip. The later cases cut or swap pieces of it by exact
// text, so a change here has to be matched there.
constexpr std::string_view kDevice =
    R"({"device_id":"dev-7","role":"master","install_id":"inst-1","api_base":"https://svc.example",)"
    R"("environment":"sandbox","tin":"P051234567X","bhf_id":"00","serial":"SN-0042",)"
    R"("sdc_id":"KRACU0100000001","mrc_no":"WIS01000001","dvc_id":"KRACU01000001",)"
    R"("taxpayer_name":"Duka Ltd","branch_name":"Headquarter","install_date":"31052024",)"
    R"("ledger_json":null,"server_offset_ms":-1500,"kra_version":null,"last_sync_at":null,)"
    R"("last_error":null})";

TEST(LocalRecords, TheDeviceRowTravelsWithAllNineteenColumns) {
  const DeviceRow row = expect_round_trip<DeviceRow>(kDevice);
  EXPECT_EQ(row.server_offset_ms, -1500);
  EXPECT_EQ(row.ledger_json, std::nullopt);
  // The four optional columns absent read the same as null.
  auto absent = read_record_text<DeviceRow>(
      replaced(replaced(kDevice, R"("ledger_json":null,)", ""),
               R"(,"kra_version":null,"last_sync_at":null,"last_error":null)", ""));
  ASSERT_TRUE(absent) << absent.error().what;
  // This text is only read and compared as a record: writing it would bring the four nulls back,
  // so it could not round trip.
  EXPECT_EQ(*absent, row);
  DeviceRow full = row;
  // ledger_json is JSON kept as text. It has to come out as one escaped string, not as a nested
  // object, and read back unchanged.
  full.ledger_json = R"({"deviceId":"dev-7"})";
  full.kra_version = "3.0";
  full.last_sync_at = 1717160529000;
  full.last_error = "KRA's eTIMS is not answering right now.";
  expect_round_trip<DeviceRow>(write_record_text(full));
}

TEST(LocalRecords, ViewsAreWrittenInTheirOrderWithNoneAsNull) {
  EXPECT_EQ(write_record_text(EtimsZReport{"20240531", 3, "sent", 12, 116000, 2500}),
            R"({"date":"20240531","rptNo":3,"state":"sent","receipts":12,"salesCents":116000,)"
            R"("returnsCents":2500})");
  // The values are given by position, so they follow the member order of EtimsJournalRow. Moving
  // one of the neighbouring integers in the struct would still compile and put 12, 7 and 12 under
  // other keys.
  EtimsJournalPage page{{EtimsJournalRow{"CN-1",
                                         DocKind::CreditNote,
                                         "INV-1",
                                         "",
                                         12,
                                         7,
                                         12,
                                         "2024-05-31T14:02:09",
                                         2500,
                                         276,
                                         "queued",
                                         {"Maize flour", "Delivery"}}},
                        std::nullopt};
  const std::string journal =
      R"({"rows":[{"ref":"CN-1","kind":"credit_note","originalRef":"INV-1","cuInvoiceNumber":"",)"
      R"("invcNo":12,"curRcptNo":7,"totRcptNo":12,"receiptDateTime":"2024-05-31T14:02:09",)"
      R"("amountCents":2500,"taxCents":276,"delivery":"queued","items":["Maize flour","Delivery"]}],)"
      R"("next":null})";
  EXPECT_EQ(write_record_text(page), journal);
  EXPECT_EQ(expect_round_trip<EtimsJournalPage>(journal), page);
  // The net is 116000 - 2500 = 113500, but the record only carries these figures and does not work
  // them out. The single band's returns come to 1724 + 276 = 2000, less than the 2500 of returns,
  // and the text is still read.
  expect_round_trip<EtimsXReport>(
      R"({"date":"2024-05-31","generatedAt":"2024-05-31T18:00:00","zReportNo":null,"receipts":2,)"
      R"("firstRcptNo":1,"lastRcptNo":2,"sales":{"count":1,"amountCents":116000,"taxCents":16000},)"
      R"("returns":{"count":1,"amountCents":2500,"taxCents":276},"netCents":113500,)"
      R"("taxes":[{"taxType":"B","salesTaxableCents":100000,"salesTaxCents":16000,)"
      R"("returnsTaxableCents":1724,"returnsTaxCents":276}]})");
  // A quantity is a double and is written with its fraction, 0.0, while an amount in cents is an
  // integer and is written as 0.
  expect_round_trip<EtimsPluReport>(
      R"({"date":"2024-05-31","rows":[{"itemCode":"KE2NTU0000001","name":"Tea","taxType":"B",)"
      R"("soldQuantity":2.5,"soldCents":500,"returnedQuantity":0.0,"returnedCents":0,"taxCents":69}],)"
      R"("salesCents":500,"returnsCents":0})");
}

TEST(LocalRecords, TheStationProofRefusesAnyOtherMember) {
  const StationProof proof = expect_round_trip<StationProof>(R"({"proof":"pf-1","expiresAt":17})");
  EXPECT_EQ(proof.expires_at, 17);
  // The extra key is refused although its value is null, and a key given twice is refused instead
  // of one value winning. The device rows show that a C++ default does not fill a missing member
  // and that a number is not turned into text.
  expect_refusals({
      {"an extra key", refusal<StationProof>, R"({"proof":"pf","expiresAt":1,"extra":null})",
       "struct StationProof: unknown member `extra`"},
      {"no expiry", refusal<StationProof>, R"({"proof":"pf"})", "missing member `expiresAt`"},
      {"a key given twice", refusal<StationProof>, R"({"proof":"a","proof":"b","expiresAt":1})",
       "struct StationProof"},
      {"a device row without its offset", refusal<DeviceRow>,
       replaced(kDevice, R"("server_offset_ms":-1500,)", ""), "missing member `server_offset_ms`"},
      {"a device row with a numeric serial", refusal<DeviceRow>,
       replaced(kDevice, R"("SN-0042")", "42"), "member `serial`"},
  });
}

TEST(LocalRecords, PluRowsSortByNetAmountThenName) {
  std::vector<EtimsPluRow> rows{
      {"c1", "Sugar", "B", 1, 100, 0, 0, 0}, {"c2", "Bread", "B", 1, 100, 0, 0, 0},
      {"c3", "Milk", "B", 1, 50, 1, 300, 0}, {"c4", "Apple", "A", 1, 900, 0, 0, 0},
      {"c5", "Bread", "A", 1, 100, 0, 0, 0},
  };
  // The nets are 100 for c1, c2 and c5, 50 - 300 = -250 for c3 and 900 for c4. So c4 leads and c3
  // ends. Among the three equal nets Bread comes before Sugar, and the two Breads, c2 and c5, stay
  // in input order because the sort is stable, whatever their tax types.
  sort_plu_rows(rows);
  std::vector<std::string> codes;
  for (const EtimsPluRow& row : rows) codes.push_back(row.item_code);
  EXPECT_EQ(codes, (std::vector<std::string>{"c4", "c2", "c5", "c1", "c3"}));
}

}  // namespace
}  // namespace tavoro::etims
