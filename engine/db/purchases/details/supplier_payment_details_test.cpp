/*
 * Drives the payment details methods by name against a test book, so that argument reading,
 * transactions and the module switch are exercised together with the storage code. Helpers wrap
 * each call and also look at the raw table and the audit log, which lets a test show that a
 * refusal left no trace. The cases cover whole-record replacement, the defaults for a supplier
 * with nothing stored, refusal messages and their order, the CSV round trip, and both sides of
 * several size limits. A few tests call the engine functions directly where the dispatcher would
 * hide the answer they are after.
 */
#include "db/purchases/details/supplier_payment_details.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "db/base/store.hpp"
#include "db/purchases/testing/purchase_fixture.hpp"

namespace tavoro::db {
namespace {

// Every heading is quoted, as the export writes it, and the line ends in CR LF. Tests below rely
// on those two closing bytes and on the quotes when they cut the header.
constexpr std::string_view kDetailsHeader =
    R"("contactId","method","bank","branch","account","accountName","paybill","till","accountReference")"
    "\r\n";
// The one sentence for every record that does not read: a wrong type, an unknown key or method, or
// a missing field.
constexpr std::string_view kMalformed =
    "Check the fields, kind and valid dates. Amounts must be whole minor units greater than zero "
    "where required.";

class SupplierPaymentDetailsTest : public test_support::PurchaseTest {
 public:
  void SetUp() override {
    PurchaseTest::SetUp();
    // Saves and imports answer MODULE_OFF without it.
    set_module("payment_runs", true);
  }

  core::Result<core::Json> save(const core::Json& details) {
    return dispatch(books(), "saveSupplierPaymentDetails", std::vector<core::Json>{details});
  }

  // A failed read is reported but does not stop the test; the null JSON returned then fails the
  // comparisons that follow.
  core::Json details(std::string_view contact_id) {
    const auto read = dispatch(books(), "supplierPaymentDetails",
                               std::vector<core::Json>{core::Json(contact_id)});
    EXPECT_TRUE(read) << read.error().message;
    return read ? *read : core::Json();
  }

  std::string export_csv() {
    const auto csv = call("exportSupplierPaymentDetailsCsv");
    EXPECT_TRUE(csv) << csv.error().message;
    return csv ? csv->get<std::string>() : std::string();
  }

  core::Result<core::Json> import_csv(std::string_view text) {
    return dispatch(books(), "importSupplierPaymentDetailsCsv",
                    std::vector<core::Json>{core::Json(text)});
  }

  // The raw rows, id and JSON text separated by a space; empty when the table has no rows. It has
  // no ORDER BY, so it suits before-and-after comparison.
  std::string stored() {
    return rows_text("SELECT contact_id, details_json FROM supplier_payment_details");
  }

  std::int64_t audit_events() {
    const auto count = query_scalar(
        db(), "SELECT COUNT(*) FROM audit_log WHERE action='supplier.payment_details'");
    // -1 when the query fails, a value no expected count can match.
    return count ? std::get<std::int64_t>(*count) : -1;
  }
};

TEST_F(SupplierPaymentDetailsTest, ASaveStoresAllNineKeysAndTheNextReplacesTheWholeRecord) {
  const std::string supplier = contact("Bee Farm");
  ASSERT_TRUE(save({{"contactId", supplier}, {"method", "mpesa_till"}, {"till", "55123"}}));
  // Built as text because the order of the keys is part of what is checked, as is the presence of
  // the six texts that were not given.
  const std::string till_only =
      R"({"contactId":")" + supplier +
      R"(","method":"mpesa_till","bank":"","branch":"","account":"",)"
      R"("accountName":"","paybill":"","till":"55123","accountReference":""})";
  EXPECT_EQ(stored(), supplier + " " + till_only);
  // The stored text and the answered record are the same bytes.
  EXPECT_EQ(details(supplier).dump(), till_only);
  const auto audit = query_scalar(db(),
                                  "SELECT json_extract(detail,'$.contactId') FROM audit_log "
                                  "WHERE action='supplier.payment_details'");
  EXPECT_EQ(std::get<std::string>(audit.value()), supplier);

  // The object form of the method, as other enumerations take it.
  ASSERT_TRUE(save({{"contactId", supplier}, {"method", {{"cash", nullptr}}}}));
  // The second save did not mention the till, and the first save's 55123 is gone: nothing is
  // merged.
  EXPECT_EQ(details(supplier)["till"], "");
  EXPECT_EQ(details(supplier)["method"], "cash");
  // One event for each of the two saves, the replacement included.
  EXPECT_EQ(audit_events(), 2);
}

TEST_F(SupplierPaymentDetailsTest, ASupplierWithNothingStoredReadsAsAnEmptyBankTransfer) {
  const std::string supplier = contact("Acme Supplies Ltd");
  // Nothing has been saved yet, so this record comes from the struct's defaults and the contact's
  // id.
  EXPECT_EQ(details(supplier).dump(),
            R"({"contactId":")" + supplier +
                R"(","method":"bank_transfer","bank":"","branch":"","account":"",)"
                R"("accountName":"","paybill":"","till":"","accountReference":""})");
  const auto unknown =
      dispatch(books(), "supplierPaymentDetails", std::vector<core::Json>{core::Json("nobody")});
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().message, "Contact not found");
  // A stored null is no record at all.
  exec("INSERT INTO supplier_payment_details VALUES('" + supplier + "','null')");
  // Only the method is compared; a stored null takes the same defaults as a missing row.
  EXPECT_EQ(details(supplier)["method"], "bank_transfer");
  exec("DELETE FROM supplier_payment_details");
  // A stored value that no longer reads is a damaged book, not an empty record.
  exec("INSERT INTO supplier_payment_details VALUES('" + supplier + R"(','{"method":"wire"}'))");
  // Called directly to get at the error code. The stored text has an unknown method and lacks
  // `contactId`, and either is enough for the reader to refuse it.
  const auto damaged = get_supplier_payment_details(books(), supplier);
  ASSERT_FALSE(damaged);
  EXPECT_EQ(damaged.error().code, "STORAGE_ERROR");
}

TEST_F(SupplierPaymentDetailsTest, RefusedSavesWriteNothing) {
  const std::string supplier = contact("Acme Supplies Ltd");
  struct Case {
    core::Json details;
    std::string_view message;
  };
  // One byte over the limit of 256.
  const std::string long_bank(257, 'b');
  // The control characters include DEL (0x7F) and U+0085, given as the two bytes C2 85, so the
  // check has to look beyond the ASCII range. A capital in "Bank_transfer" is enough to make the
  // method unknown.
  const std::vector<Case> cases = {
      {{{"contactId", supplier}, {"method", "bank_transfer"}, {"bank", long_bank}},
       "This text is too long. Shorten it and try again."},
      {{{"contactId", supplier}, {"method", "bank_transfer"}, {"branch", "Moi\nAvenue"}},
       kPaymentDetailsControlCharacters},
      {{{"contactId", supplier}, {"method", "bank_transfer"}, {"bank", "KCB\tBank"}},
       kPaymentDetailsControlCharacters},
      {{{"contactId", supplier}, {"method", "bank_transfer"}, {"till", "1\x7F"}},
       kPaymentDetailsControlCharacters},
      {{{"contactId", supplier}, {"method", "bank_transfer"}, {"account", "12\xC2\x85"}},
       kPaymentDetailsControlCharacters},
      // The first failing text in record order answers.
      {{{"contactId", supplier}, {"method", "cash"}, {"till", "\n"}, {"bank", long_bank}},
       "This text is too long. Shorten it and try again."},
      {{{"contactId", "nobody"}, {"method", "cash"}}, "Contact not found"},
      {{{"contactId", supplier}, {"method", "Bank_transfer"}}, kMalformed},
      {{{"contactId", supplier}, {"method", "wire"}}, kMalformed},
      {{{"contactId", supplier}, {"method", "cash"}, {"swift", "KCBLKENX"}}, kMalformed},
      {{{"contactId", supplier}}, kMalformed},
      {{{"method", "cash"}}, kMalformed},
      {{{"contactId", supplier}, {"method", "cash"}, {"bank", nullptr}}, kMalformed},
      {{{"contactId", supplier}, {"method", "cash"}, {"bank", 7}}, kMalformed},
      {{{"contactId", ""}, {"method", "cash"}}, kMalformed},
      {core::Json::array({supplier, "cash"}), kMalformed},
  };
  for (const Case& c : cases) {
    const auto saved = save(c.details);
    // The record is printed on failure, since the loop alone would not tell which case broke.
    ASSERT_FALSE(saved) << c.details.dump();
    EXPECT_EQ(saved.error().message, c.message) << c.details.dump();
  }
  // Looked at after all the cases: no row and no audit event may have slipped in from any of them.
  EXPECT_EQ(stored(), "");
  EXPECT_EQ(audit_events(), 0);

  // Exactly at the limit, which is inclusive.
  const std::string longest_bank(256, 'b');
  ASSERT_TRUE(save({{"contactId", supplier}, {"method", "bank_transfer"}, {"bank", longest_bank}}));
  // Texts are kept exactly as given.
  ASSERT_TRUE(save({{"contactId", supplier}, {"method", "cheque"}, {"accountName", " Acme "}}));
  // A direct save does not trim; only cells read from a CSV are trimmed.
  EXPECT_EQ(details(supplier)["accountName"], " Acme ");
}

TEST_F(SupplierPaymentDetailsTest, SavesAreWritesOfThePaymentRunsModule) {
  const std::string supplier = contact("Acme Supplies Ltd");
  // Turned off after the contact exists, so the refusal is about the payment details alone.
  set_module("payment_runs", false);
  const auto saved = save({{"contactId", supplier}, {"method", "cash"}});
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().code, "MODULE_OFF");
  // The file holds only headings, so there is no row to save and the refusal cannot come from one.
  const auto imported = import_csv(std::string(kDetailsHeader));
  ASSERT_FALSE(imported);
  EXPECT_EQ(imported.error().code, "MODULE_OFF");
}

TEST_F(SupplierPaymentDetailsTest, ExportGuardsFormulasAndTheImportRoundTripsIt) {
  // With nothing stored the export is the header line alone.
  EXPECT_EQ(export_csv(), kDetailsHeader);

  std::vector<std::string> suppliers = {contact("Acme"), contact("Bee Farm")};
  // The account name begins with = and holds quotes, so it needs both the formula guard and quote
  // doubling.
  ASSERT_TRUE(save({{"contactId", suppliers[0]},
                    {"method", "bank_transfer"},
                    {"bank", "KCB"},
                    {"branch", "Moi Avenue"},
                    {"account", "1234567890"},
                    {"accountName", "=HYPERLINK(\"x\")"}}));
  // The reference begins with a minus sign and holds a comma, the other reason for a guard and for
  // quoting.
  ASSERT_TRUE(save({{"contactId", suppliers[1]},
                    {"method", "mpesa_paybill"},
                    {"paybill", "247247"},
                    {"accountReference", "-ACC, 9"}}));
  // The export orders by contact id, and ids need not follow the order of creation.
  std::ranges::sort(suppliers);
  // Taken before the table is emptied, to compare with what the import brings back.
  const std::string first = details(suppliers[0]).dump();
  const std::string second = details(suppliers[1]).dump();

  const std::string csv = export_csv();
  // Picks the expected line by the stored method, because after sorting either supplier may come
  // first. The account name appears as '=HYPERLINK(""x"") inside its quotes.
  const auto line_of = [&](const std::string& id) -> std::string {
    const core::Json d = details(id);
    std::string line = "\"" + id + "\",\"" + d["method"].get<std::string>() + "\"";
    if (d["method"] == "bank_transfer") {
      // The delimiter `c` is needed because the text itself holds a closing parenthesis followed
      // by a quote, which would end a plain raw string.
      return line + R"c(,"KCB","Moi Avenue","1234567890","'=HYPERLINK(""x"")","","","")c"
                    "\r\n";
    }
    return line + R"(,"","","","","247247","","'-ACC, 9")"
                  "\r\n";
  };
  EXPECT_EQ(csv, std::string(kDetailsHeader) + line_of(suppliers[0]) + line_of(suppliers[1]));

  // Emptied so that the records read afterwards can only come from the import.
  exec("DELETE FROM supplier_payment_details");
  const auto imported = import_csv(csv);
  ASSERT_TRUE(imported) << imported.error().message;
  EXPECT_EQ(*imported, 2);
  EXPECT_EQ(details(suppliers[0]).dump(), first);
  EXPECT_EQ(details(suppliers[1]).dump(), second);
  // Two saves and two imported rows; emptying the details table leaves the audit log alone.
  EXPECT_EQ(audit_events(), 4);
  // A second export gives the same bytes, so guards neither pile up nor get lost.
  EXPECT_EQ(export_csv(), csv);
}

// An apostrophe of the supplier's own before what the export guards survives
// the round trip: only the export's guard is taken off again.
TEST_F(SupplierPaymentDetailsTest, AGenuineLeadingApostropheComesBack) {
  const std::string supplier = contact("Acme");
  ASSERT_TRUE(save({{"contactId", supplier},
                    {"method", "bank_transfer"},
                    {"bank", "KCB"},
                    {"account", "1234567890"},
                    {"accountName", "'-Acme"}}));
  const std::string stored = details(supplier).dump();
  const std::string csv = export_csv();
  // Without this the comparison would pass on the old row even if the import stored nothing.
  exec("DELETE FROM supplier_payment_details");
  ASSERT_TRUE(import_csv(csv));
  EXPECT_EQ(details(supplier).dump(), stored);
}

TEST_F(SupplierPaymentDetailsTest, TheImportReadsLooseFilesButOnlyTheExportHeadings) {
  const std::string supplier = contact("Acme");
  // Cuts the closing CR LF, so the header is a last line with no line break and must still count
  // as a row.
  const auto header_only = import_csv(kDetailsHeader.substr(0, kDetailsHeader.size() - 2));
  ASSERT_TRUE(header_only) << header_only.error().message;
  // A file with headings and no suppliers is accepted, and counts and audits nothing.
  EXPECT_EQ(*header_only, 0);
  EXPECT_EQ(audit_events(), 0);

  // A byte-order mark, bare headings, blank lines, padded cells, a quoted cell
  // holding a comma and a line break, and a quote inside an unquoted cell.
  const std::string loose =
      "\xEF\xBB\xBF"
      "contactId,method,bank,branch,account,accountName,paybill,till,accountReference\n\n"
      " ,, ,,,,,,\r\n" +
      supplier + " , bank_transfer ,\"KCB, Kenya\",\"Moi\nAvenue\"  , 001 ,O\"Neil,,,\r\r\n";
  const auto imported = import_csv(loose);
  // The refusal comes from the save, which shows that the reader got through the whole loose file.
  ASSERT_FALSE(imported);
  // The line break in the branch is a control character to the save.
  EXPECT_EQ(imported.error().message, kPaymentDetailsControlCharacters);

  const std::string fixed =
      "contactId,method,bank,branch,account,accountName,paybill,till,accountReference\n\n" +
      supplier + " , bank_transfer ,\"KCB, Kenya\",\"Moi \"\"Avenue\"\"\"  , 001 ,O\"Neil,,,\r\n";
  // The same loose style without the line break. The blanks after the closing quote are trimmed,
  // and the doubled quotes inside it become single ones.
  const auto again = import_csv(fixed);
  ASSERT_TRUE(again) << again.error().message;
  EXPECT_EQ(*again, 1);
  const core::Json read = details(supplier);
  EXPECT_EQ(read["bank"], "KCB, Kenya");
  EXPECT_EQ(read["branch"], "Moi \"Avenue\"");
  // Cells stay text, so the leading zeros survive.
  EXPECT_EQ(read["account"], "001");
  EXPECT_EQ(read["accountName"], "O\"Neil");
}

TEST_F(SupplierPaymentDetailsTest, ARefusedImportLeavesEveryRowAsItWas) {
  const std::string acme = contact("Acme");
  const std::string bee = contact("Bee Farm");
  // Stored as a cheque, while the good row below says cash. If a refused import kept its first
  // row, the stored text would change.
  ASSERT_TRUE(save({{"contactId", acme}, {"method", "cheque"}}));
  const std::string before = stored();
  const std::string header(kDetailsHeader);
  // Eight commas make nine cells. It stands first in most files below, so the failing row comes
  // after one that could be saved.
  const std::string good_row = acme + ",cash,,,,,,,\r\n";
  struct Case {
    std::string text;
    std::string_view message;
  };
  // The first two files have rows of 8 and 10 cells. `substr(11)` cuts the quoted first heading,
  // quotes included. 64 commas make 65 cells, one over the row limit, and the header plus 50,000
  // line feeds is 50,001 lines.
  const std::vector<Case> cases = {
      {header + good_row + bee + ",cash,,,,,,\r\n", "Each supplier row must have nine columns"},
      {header + good_row + bee + ",cash,,,,,,,,x\r\n", "Each supplier row must have nine columns"},
      {header + good_row + acme + ",cheque,,,,,,,\r\n", "Import each supplier once"},
      {header + good_row + bee + ",Cash,,,,,,,\r\n", "Choose a supported payment method"},
      {header + good_row + bee + ",wire,,,,,,,\r\n", "Choose a supported payment method"},
      {header + good_row + std::string(257, 'x') + ",cash,,,,,,,\r\n",
       "Identifier must contain 1 to 256 printable characters"},
      {header + good_row + "nobody,cash,,,,,,,\r\n", "Contact not found"},
      {header + good_row + bee + ",cash," + std::string(257, 'b') + ",,,,,,\r\n",
       "This text is too long. Shorten it and try again."},
      {"ContactId" + header.substr(11) + good_row,
       "Use the supplier payment details export headings"},
      {"contactId,method\r\n" + good_row, "Use the supplier payment details export headings"},
      {"", "Use the supplier payment details export headings"},
      {"\r\n\r\n", "Use the supplier payment details export headings"},
      {header + good_row + std::string(64, ',') + "\r\n",
       "This file is too large to read on this phone. Export a shorter period and try again."},
      {header + good_row + bee + ",cash," + std::string(65'537, 'b') + ",,,,,,\r\n",
       "This file is too large to read on this phone. Export a shorter period and try again."},
      {header + std::string(50'000, '\n'),
       "This file is too large to read on this phone. Export a shorter period and try again."},
  };
  for (const Case& c : cases) {
    const auto imported = import_csv(c.text);
    ASSERT_FALSE(imported) << c.text.substr(0, 200);
    EXPECT_EQ(imported.error().code, "INVALID_INPUT") << c.message;
    EXPECT_EQ(imported.error().message, c.message) << c.text.substr(0, 200);
    // Checked after each case, so a leftover is pinned to the file that caused it.
    EXPECT_EQ(stored(), before) << c.message;
  }
  // The entry's own text limit stands in front of the same figure.
  // Lines of spaces are blank rows: 1 MiB of them reads, one byte more does not.
  std::string largest = header;
  while (largest.size() < 1'048'576) {
    // Fills the text to exactly 1,048,576 bytes. One byte of the room is kept for the line feed,
    // and 60,000 blanks stay under the line limit of 65,536, so only the total size is being
    // tested.
    const std::size_t room = 1'048'576 - largest.size();
    largest += std::string(std::min<std::size_t>(60'000, room - 1), ' ') + "\n";
  }
  // Called directly, past the dispatcher's own limit on text arguments, so that the import's own
  // limit is the one that answers.
  const auto most = import_supplier_payment_details_csv(books(), largest);
  ASSERT_TRUE(most) << most.error().message;
  EXPECT_EQ(*most, 0);
  const auto direct = import_supplier_payment_details_csv(books(), largest + " ");
  ASSERT_FALSE(direct);
  EXPECT_EQ(direct.error().message, "Import a CSV of at most 1 MiB");
  // The dispatched call must refuse the same text; its message is not compared, because another
  // limit may answer first.
  EXPECT_FALSE(import_csv(largest + " "));
  // 50,000 blank lines are the most the reader takes.
  const auto blank = import_csv(header + std::string(49'999, '\n'));
  ASSERT_TRUE(blank) << blank.error().message;
  EXPECT_EQ(*blank, 0);
}

TEST_F(SupplierPaymentDetailsTest, TenThousandSuppliersAreTheMostOneImportTakes) {
  std::string text(kDetailsHeader);
  // With the header that is 10,002 rows, one more than the import takes. None of these contacts
  // exist, so the message also shows that the count is checked before any supplier is looked up.
  for (int i = 0; i < 10'001; ++i) text += "c-" + std::to_string(i) + ",cash,,,,,,,\r\n";
  const auto imported = import_csv(text);
  ASSERT_FALSE(imported);
  EXPECT_EQ(imported.error().message, "Import at most 10,000 suppliers");
}

}  // namespace
}  // namespace tavoro::db
