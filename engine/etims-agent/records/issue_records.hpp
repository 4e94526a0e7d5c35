// What the agent is asked to sign: the Issue envelope, whose `input` stays the
// JSON value it was given until the document is issued, and the two bodies it
// is then read as, by kind. The front end and the cloud books write these; the
// agent reads them. Texts such as `taxType` and `paymentType` are held as text
// here and checked by the issuing step, which owns their messages.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/raw_json.hpp"
#include "etims-agent/records/enums.hpp"
#include "etims-agent/records/records.hpp"

namespace tavoro::etims {

struct Issue {
  std::string ref;
  DocKind kind = DocKind::Sale;
  std::optional<std::string> original_ref;
  core::RawJson input;  // null is a value here, not an absence
  bool operator==(const Issue&) const = default;
};

struct Customer {
  std::optional<std::string> pin;
  std::optional<std::string> name;
  bool operator==(const Customer&) const = default;
};

struct Line {
  std::string name;
  std::string item_class_code;
  std::string packaging_unit;
  std::string quantity_unit;
  std::string tax_type;
  double quantity = 0;
  std::int64_t unit_price = 0;  // cents
  std::optional<std::int64_t> line_total;
  std::optional<std::int64_t> line_tax;
  std::optional<std::int64_t> discount;
  std::optional<std::string> item_code;
  std::optional<std::string> kind;
  bool operator==(const Line&) const = default;
};

struct SaleInput {
  std::string trader_invoice_number;
  std::string date;
  std::string payment_type;
  std::optional<Customer> customer;
  std::vector<Line> lines;
  bool operator==(const SaleInput&) const = default;
};

struct CreditNoteInput {
  std::string trader_invoice_number;
  std::string original_trader_invoice_number;
  std::string date;
  std::string reason;
  std::optional<std::vector<Line>> lines;   // refused later when not given
  std::optional<std::string> payment_type;  // "CASH" when not given
  std::optional<Customer> customer;
  bool operator==(const CreditNoteInput&) const = default;
};

const RecordShape& record_spec(RecordTag<Issue>);
const RecordShape& record_spec(RecordTag<Customer>);
const RecordShape& record_spec(RecordTag<Line>);
const RecordShape& record_spec(RecordTag<SaleInput>);
const RecordShape& record_spec(RecordTag<CreditNoteInput>);

// A document line made from one item given as a JSON object (a stock line, a
// registered item): `name` and `itemClassCode` the item's texts (empty when not
// text), `packagingUnit` "NT", `quantityUnit` "U" and `taxType` "B" unless the
// item gives a text, `quantity` as given, `unitPrice` the item's integer (0 when
// it has none), `discount`, `itemCode` and `kind` as given. The line so made
// must then read as a Line: an item without a quantity, say, fails.
RecordRead<Line> line_from_item_value(const core::Json& item);

// "cloud_" and exactly 40 lower-case hexadecimal digits.
bool is_cloud_ref(std::string_view ref);

}  // namespace tavoro::etims
