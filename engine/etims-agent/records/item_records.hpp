// KRA's code lists and item classes as the agent caches them, an item to
// register with KRA and the code KRA gives it back.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "etims-agent/records/enums.hpp"
#include "etims-agent/records/records.hpp"

namespace tavoro::etims {

struct EtimsCodeEntry {
  std::string code;
  std::string name;
  bool operator==(const EtimsCodeEntry&) const = default;
};

struct EtimsItemClass {
  std::string code;
  std::string name;
  double level = 0;
  std::optional<EtimsTaxType> tax_type;  // written as null when none
  bool operator==(const EtimsItemClass&) const = default;
};

struct EtimsCodes {
  std::vector<EtimsItemClass> item_classes;
  // Ordered by the byte order of the class code, whatever order it was read in.
  std::map<std::string, std::vector<EtimsCodeEntry>> code_lists;
  std::string fetched_at;
  bool operator==(const EtimsCodes&) const = default;
};

struct EtimsItemInput {
  std::string name;
  std::string item_class_code;
  std::string packaging_unit;
  std::string quantity_unit;
  EtimsTaxType tax_type = EtimsTaxType::B;
  EtimsItemKind kind = EtimsItemKind::Goods;
  std::int64_t unit_price = 0;        // cents
  std::optional<std::string> origin;  // KRA is sent "KE" when none
  std::optional<std::string> item_code;
  bool operator==(const EtimsItemInput&) const = default;
};

struct EtimsItemResult {
  std::string item_code;
  bool operator==(const EtimsItemResult&) const = default;
};

const RecordShape& record_spec(RecordTag<EtimsCodeEntry>);
const RecordShape& record_spec(RecordTag<EtimsItemClass>);
const RecordShape& record_spec(RecordTag<EtimsCodes>);
const RecordShape& record_spec(RecordTag<EtimsItemInput>);
const RecordShape& record_spec(RecordTag<EtimsItemResult>);

}  // namespace tavoro::etims
