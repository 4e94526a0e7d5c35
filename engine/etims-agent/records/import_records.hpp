// The goods customs cleared for the business as KRA lists them, the business's
// decision on one (approve it as a stock item, or cancel it) and the outcome.
// Written in declaration order; an optional member that is none is left out.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "etims-agent/records/enums.hpp"
#include "etims-agent/records/records.hpp"

namespace tavoro::etims {

enum class EtimsImportDecisionStatus : std::uint8_t { Approved, Cancelled };
std::span<const std::string_view> enum_texts(EtimsImportDecisionStatus);

struct EtimsImportItem {
  std::string id;
  std::string task_code;
  std::string declaration_date;
  double item_seq = 0;
  std::optional<std::string> declaration_number;
  std::string hs_code;
  std::string name;
  std::optional<std::string> origin;
  double quantity = 0;
  std::optional<std::string> quantity_unit;
  std::optional<double> packages;
  std::optional<std::string> packaging_unit;
  std::optional<std::string> supplier_name;
  std::optional<std::string> agent_name;
  std::optional<double> invoice_amount;
  std::optional<std::string> invoice_currency;
  std::optional<std::string> status;
  bool operator==(const EtimsImportItem&) const = default;
};

struct EtimsImportsPage {
  std::vector<EtimsImportItem> items;
  std::optional<std::string> last_updated;
  bool operator==(const EtimsImportsPage&) const = default;
};

struct EtimsImportDecisionAs {
  std::string name;
  std::string item_class_code;
  std::string packaging_unit;
  std::string quantity_unit;
  EtimsTaxType tax_type = EtimsTaxType::B;
  EtimsItemKind kind = EtimsItemKind::Goods;
  std::optional<std::string> origin;
  std::optional<std::string> item_code;
  std::optional<std::int64_t> unit_price;
  bool operator==(const EtimsImportDecisionAs&) const = default;
};

struct EtimsImportDecision {
  EtimsImportItem item;
  bool accept = false;
  std::optional<EtimsImportDecisionAs> as;
  bool operator==(const EtimsImportDecision&) const = default;
};

struct EtimsImportDecisionResult {
  std::string id;
  EtimsImportDecisionStatus status = EtimsImportDecisionStatus::Approved;
  std::optional<std::string> item_code;
  bool operator==(const EtimsImportDecisionResult&) const = default;
};

const RecordShape& record_spec(RecordTag<EtimsImportItem>);
const RecordShape& record_spec(RecordTag<EtimsImportsPage>);
const RecordShape& record_spec(RecordTag<EtimsImportDecisionAs>);
const RecordShape& record_spec(RecordTag<EtimsImportDecision>);
const RecordShape& record_spec(RecordTag<EtimsImportDecisionResult>);

// "<taskCode>:<declarationDate>:<itemSeq>", the sequence in its shortest
// decimal form: 1, never 1.0.
std::string import_item_id(std::string_view task_code, std::string_view declaration_date,
                           double item_seq);

}  // namespace tavoro::etims
