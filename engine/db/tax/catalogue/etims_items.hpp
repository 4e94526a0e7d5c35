// The eTIMS item catalogue: how KRA knows each item the books sell (its class,
// units, tax type and, once registered, its item code), kept once per item
// name so that lines carrying only a name can go on eTIMS.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/base/books_context.hpp"
#include "db/base/method_binding.hpp"
#include "db/base/store.hpp"
#include "db/tax_links/etims_signed.hpp"

namespace tavoro::db {

enum class EtimsItemKind : std::uint8_t { Raw, Goods, Service };
inline constexpr std::array<std::string_view, 3> kEtimsItemKindWords{"raw", "goods", "service"};

inline constexpr std::size_t kMaxEtimsItemsPerSave = 10'000;

// One item's mapping. As input the kind may be absent (goods) and the key is
// not stored: the stored key is always made from the name.
struct EtimsItemMapping {
  std::string key;
  std::string name;
  std::optional<std::string> category_id;
  std::string item_class_code;
  std::optional<std::string> item_class_name;
  std::optional<EtimsItemKind> kind;
  std::string packaging_unit;
  std::string quantity_unit;
  EtimsTaxType tax_type = EtimsTaxType::B;
  std::optional<std::string> item_code;

  bool operator==(const EtimsItemMapping&) const = default;
};

// The catalogue key of an item name: trimmed, in Unicode lower case.
std::string etims_item_key(std::string_view name);

// A SELECT * row of etims_items; a kind or tax type outside its words is
// STORAGE_ERROR.
core::Result<EtimsItemMapping> read_etims_item_row(const RowMap& row);

core::Json serialize_etims_item_mapping(const EtimsItemMapping& item);

// Checks and stores every item in order inside the open write; the first item
// that fails ends the call with its error.
core::Status save_etims_items(BooksContext& books, std::span<const EtimsItemMapping> items);

// etimsItems, etimsSaveItems, etimsSetItemCode.
BindingTable etims_item_bindings();

}  // namespace tavoro::db
