/*
 * Checks how tax types, document kinds and item kinds turn from text into enum values, and what
 * the field writers add to a JSON object. One test runs the readers on accepted and refused texts.
 * The other sends the writers one after another into a single JsonWriter and compares the whole
 * text, so a changed key, value form or call order fails there.
 */
#include "etims-agent/records/enums.hpp"

#include <gtest/gtest.h>

#include "etims-agent/json/ordered_writer.hpp"

namespace tavoro::etims {
namespace {

TEST(RecordEnums, TaxTypesCarryTheirRatesAndReadOnlyTheirLetter) {
  struct Case {
    const char* letter;
    EtimsTaxType type;
    std::int64_t rate;
  };
  const Case cases[] = {{"A", EtimsTaxType::A, 0},
                        {"B", EtimsTaxType::B, 16},
                        {"C", EtimsTaxType::C, 0},
                        {"D", EtimsTaxType::D, 0},
                        {"E", EtimsTaxType::E, 8}};
  for (const Case& c : cases) {
    EXPECT_EQ(parse_etims_tax_type(c.letter), c.type);
    EXPECT_EQ(tax_type_rate_percent(c.type), c.rate);
    EXPECT_EQ(tax_type_letter(c.type), c.letter);
  }
  // Matching takes the whole text in exact case: "BB" and " B" contain a valid letter and still
  // read as nullopt.
  for (const char* wrong : {"b", "F", "", "BB", " B"}) {
    EXPECT_EQ(parse_etims_tax_type(wrong), std::nullopt) << wrong;
  }
  EXPECT_EQ(read_doc_kind("credit_note"), DocKind::CreditNote);
  EXPECT_EQ(read_doc_kind("Sale"), std::nullopt);
  EXPECT_EQ(read_item_kind("service"), EtimsItemKind::Service);
  EXPECT_EQ(read_item_kind("Goods"), std::nullopt);
}

TEST(RecordEnums, FieldWritersPutTheirKeyAndTheRecordsForm) {
  JsonWriter out;
  out.begin_object();
  serialize_doc_kind_field(out, DocKind::CreditNote);
  write_tax_type_field(out, EtimsTaxType::E);
  write_optional_tax_type_field(out, std::nullopt);
  write_item_kind_field(out, EtimsItemKind::Raw);
  write_payment_type_field(out, EtimsPaymentType::MobileMoney);
  write_optional_number_field(out, "pkg", 2.0);
  write_optional_number_field(out, "isrcAmt", std::nullopt);
  out.end_object();
  // `kind` stands twice because the document kind and the item kind share that key and the writer
  // keeps both. The number 2.0 keeps its decimal point, and a none is written as null.
  EXPECT_EQ(out.text(), R"({"kind":"credit_note","taxType":"E","taxType":null,"kind":"raw",)"
                        R"("paymentType":"MOBILE_MONEY","pkg":2.0,"isrcAmt":null})");
}

}  // namespace
}  // namespace tavoro::etims
