// Saving, listing and registering the items of the eTIMS catalogue. A save
// keeps the KRA item code while what KRA registered (class, units, tax type,
// kind) stays the same, and drops it once any of these changes, so the changed
// item is registered again.
#include "db/tax/catalogue/etims_items.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <vector>

#include "core/arg_record.hpp"
#include "core/enum_words.hpp"
#include "core/optional_json.hpp"
#include "core/result.hpp"
#include "core/unicode_text.hpp"
#include "db/base/arg_readers.hpp"
#include "db/base/text_rules.hpp"
#include "db/base/text_util.hpp"
#include "db/base/write_reply.hpp"
#include "db/base/write_transaction.hpp"
#include "db/tax/tax.hpp"

namespace tavoro::db {

// Turns catalogue requests into rows of etims_items and back. A save reads the JSON list, checks
// its size, opens one write transaction, and passes each item through checked_item and then
// upsert_item, whose SQL decides whether a stored KRA code survives. Setting a code updates an
// existing row directly. Saving, setting a code and asking whether one is awaited all find the row
// through etims_item_key, so they agree on what counts as the same name.
inline constexpr auto as_etims_item_kind = core::as_word<EtimsItemKind, kEtimsItemKindWords>;
inline constexpr auto as_etims_tax_type = core::as_word<EtimsTaxType, kEtimsTaxTypeWords>;

// The members an item may have in JSON. One that is not listed is refused, so "key" stands here
// although its value is not used: without it, an item taken from the list could not be sent back
// in a save.
constexpr auto record_fields(core::RecordTag<EtimsItemMapping>) {
  using R = EtimsItemMapping;
  using core::as_text;
  using core::member;
  return core::fields(member<&R::key, as_text>("key"), member<&R::name, as_text>("name"),
                      member<&R::category_id, as_text>("categoryId"),
                      member<&R::item_class_code, as_text>("itemClassCode"),
                      member<&R::item_class_name, as_text>("itemClassName"),
                      member<&R::kind, as_etims_item_kind>("kind"),
                      member<&R::packaging_unit, as_text>("packagingUnit"),
                      member<&R::quantity_unit, as_text>("quantityUnit"),
                      member<&R::tax_type, as_etims_tax_type>("taxType"),
                      member<&R::item_code, as_text>("itemCode"));
}

namespace {

// Bytes are counted, not letters, so a name written in two-byte letters reaches the limit at 100
// of them.
constexpr std::size_t kMaxItemNameBytes = 200;
constexpr std::size_t kMaxUnitBytes = 16;
constexpr std::size_t kMinClassCodeDigits = 2;
constexpr std::size_t kMaxClassCodeDigits = 10;
constexpr std::size_t kMinItemCodeChars = 6;
constexpr std::size_t kMaxItemCodeChars = 20;

constexpr std::string_view kTooManyItems = "Save at most 10,000 items at once";
constexpr std::string_view kItemNeedsName = "Each item needs a name";
constexpr std::string_view kChooseItemClass = "Choose what this item is on KRA's list";
constexpr std::string_view kChooseUnit = "Choose a unit for this item";
constexpr std::string_view kNotItemCode = "That is not a KRA item code";

// Small letters are refused, not raised to capitals: "KE1nTB" does not pass.
bool is_item_code_char(char c) {
  return is_ascii_digit(c) || (c >= 'A' && c <= 'Z');
}

// The item as it is stored: checked in the order a user corrects the fields,
// texts trimmed and the kind filled in.
core::Result<EtimsItemMapping> checked_item(const EtimsItemMapping& item) {
  // The length is measured before trimming, so surrounding spaces count towards the limit, here
  // and for the units below. A name of white space alone gets the message that a name is needed.
  TAVORO_TRY(check_required_text(item.name, kMaxItemNameBytes, kItemNeedsName));
  // Unlike the name and the units, the class code is trimmed before it is measured, so " 5010 "
  // counts as four digits.
  const std::string_view class_code = trim_white_space(item.item_class_code);
  // Both tests are needed. Two full-width digits take six bytes and pass the size test, and it is
  // the digit test that turns them away.
  if (class_code.size() < kMinClassCodeDigits || class_code.size() > kMaxClassCodeDigits ||
      !std::ranges::all_of(class_code, is_ascii_digit)) {
    return std::unexpected(core::invalid_input(kChooseItemClass));
  }
  TAVORO_TRY(check_required_text(item.packaging_unit, kMaxUnitBytes, kChooseUnit));
  TAVORO_TRY(check_required_text(item.quantity_unit, kMaxUnitBytes, kChooseUnit));
  EtimsItemMapping stored;
  stored.name = std::string(trim_white_space(item.name));
  // Made from the name, so a key sent by the caller has no effect.
  stored.key = etims_item_key(stored.name);
  // Blank text becomes absent, and is then stored as NULL.
  stored.category_id = trim_optional_text(item.category_id);
  stored.item_class_code = std::string(class_code);
  stored.item_class_name = trim_optional_text(item.item_class_name);
  // From here on the kind is set, which upsert_item relies on when it dereferences it.
  stored.kind = item.kind.value_or(EtimsItemKind::Goods);
  stored.packaging_unit = std::string(trim_white_space(item.packaging_unit));
  stored.quantity_unit = std::string(trim_white_space(item.quantity_unit));
  stored.tax_type = item.tax_type;
  // A blank code becomes absent too. That matters in upsert_item, where an absent code lets the
  // stored one stand while a given one replaces it.
  stored.item_code = trim_optional_text(item.item_code);
  return stored;
}

// Expects an item that has been through checked_item: the key must be made and the kind filled in,
// since an empty optional must not be dereferenced.
core::Status upsert_item(BooksContext& books, const EtimsItemMapping& item) {
  const std::string now = TAVORO_TRY(clock_now_text(books));
  const std::string_view kind = core::enum_word(kEtimsItemKindWords, *item.kind);
  const std::string_view tax_type = core::enum_word(kEtimsTaxTypeWords, item.tax_type);
  // In the update, etims_items.x is the row before the save and excluded.x the new item. If class,
  // units, tax type and kind all match, a given code wins and otherwise the old one stays. If one
  // differs, the old code goes: a row with tax type B and a code, saved as A without a code, ends
  // with NULL, and saving it as B again does not bring the code back. Category and class name are
  // outside the comparison, but leaving them out of a save clears them.
  TAVORO_TRY(sql_execute(
      books.connection,
      "INSERT INTO etims_items(key,name,category_id,item_class_code,item_class_name,kind,"
      "packaging_unit,quantity_unit,tax_type,item_code,updated_at) VALUES(?,?,?,?,?,?,?,?,?,?,?) "
      "ON CONFLICT(key) DO UPDATE SET name=excluded.name,category_id=excluded.category_id,"
      "item_class_code=excluded.item_class_code,item_class_name=excluded.item_class_name,"
      "kind=excluded.kind,packaging_unit=excluded.packaging_unit,"
      "quantity_unit=excluded.quantity_unit,tax_type=excluded.tax_type,"
      "item_code=CASE WHEN etims_items.item_class_code=excluded.item_class_code "
      "AND etims_items.packaging_unit=excluded.packaging_unit "
      "AND etims_items.quantity_unit=excluded.quantity_unit "
      "AND etims_items.tax_type=excluded.tax_type AND etims_items.kind=excluded.kind "
      "THEN COALESCE(excluded.item_code,etims_items.item_code) ELSE excluded.item_code END,"
      "updated_at=excluded.updated_at",
      {item.key, item.name, sql_optional_text(item.category_id), item.item_class_code,
       sql_optional_text(item.item_class_name), std::string(kind), item.packaging_unit,
       item.quantity_unit, std::string(tax_type), sql_optional_text(item.item_code), now}));
  return {};
}

core::Result<core::Json> items_command(BooksContext& books, std::string_view,
                                       std::span<const core::Json>) {
  core::Json items = core::Json::array();
  // NOCASE folds ASCII letters only, so accented capitals and small letters still sort apart. A
  // row that cannot be read ends the query with its error, and no partial list is returned.
  TAVORO_TRY(query_each_row(books.connection,
                            "SELECT * FROM etims_items ORDER BY name COLLATE NOCASE", {},
                            [&items](RowMap&& row) -> core::Result<RowFlow> {
                              const EtimsItemMapping item = TAVORO_TRY(read_etims_item_row(row));
                              items.push_back(serialize_etims_item_mapping(item));
                              return RowFlow::Continue;
                            }));
  return items;
}

core::Result<core::Json> save_items_command(BooksContext& books, std::string_view,
                                            std::span<const core::Json> args) {
  // The whole list is read before it is counted, so a malformed item is reported ahead of the size
  // limit.
  const std::vector<EtimsItemMapping> items =
      TAVORO_TRY(core::read_checked_value<core::as_list<core::as_record<EtimsItemMapping>>>(
          argument_at(args, 0)));
  if (items.size() > kMaxEtimsItemsPerSave) {
    return std::unexpected(core::invalid_input(kTooManyItems));
  }
  // One transaction covers the list, so when a later item fails its check the items already
  // written are rolled back. An empty list is accepted and writes nothing.
  TAVORO_TRY(write_transaction(
      books, [&items](BooksContext& inner) { return save_etims_items(inner, items); }));
  return nullptr;
}

core::Result<core::Json> set_item_code_command(BooksContext& books, std::string_view,
                                               std::span<const core::Json> args) {
  const std::string key = TAVORO_TRY(parse_text_arg(argument_at(args, 0)));
  const std::string code_given = TAVORO_TRY(parse_text_arg(argument_at(args, 1)));
  const std::string_view code = trim_white_space(code_given);
  // The trimmed code is measured, so spaces around it do no harm: "KE1NT" with 5 characters is
  // refused and "KE1NTB" with 6 is taken.
  if (code.size() < kMinItemCodeChars || code.size() > kMaxItemCodeChars ||
      !std::ranges::all_of(code, is_item_code_char)) {
    return std::unexpected(core::invalid_input(kNotItemCode));
  }
  TAVORO_TRY(write_transaction(books, [&](BooksContext& inner) -> core::Status {
    const std::string now = TAVORO_TRY(clock_now_text(inner));
    // The key argument goes through etims_item_key, so the item's name works in whatever letter
    // case. A name that is not in the catalogue matches no row, and the call still answers null
    // without adding one.
    TAVORO_TRY(sql_execute(inner.connection,
                           "UPDATE etims_items SET item_code=?,updated_at=? WHERE key=?",
                           {std::string(code), now, etims_item_key(key)}));
    return {};
  }));
  return nullptr;
}

}  // namespace

// Spaces inside the name are kept, as trimming touches the ends alone. The stored keys were made
// by this rule, so a change to it would leave existing rows unreachable by their names.
std::string etims_item_key(std::string_view name) {
  return core::to_unicode_lower(trim_white_space(name));
}

// Columns are found by name, so the query must supply all ten of them. The three optional texts
// are read with row_text, which lets NULL through as absent.
core::Result<EtimsItemMapping> read_etims_item_row(const RowMap& row) {
  EtimsItemMapping item;
  item.key = TAVORO_TRY(row_str(row, "key"));
  item.name = TAVORO_TRY(row_str(row, "name"));
  item.category_id = TAVORO_TRY(row_text(row, "category_id"));
  item.item_class_code = TAVORO_TRY(row_str(row, "item_class_code"));
  item.item_class_name = TAVORO_TRY(row_text(row, "item_class_name"));
  item.kind = TAVORO_TRY(row_word<EtimsItemKind>(row, "kind", kEtimsItemKindWords));
  item.packaging_unit = TAVORO_TRY(row_str(row, "packaging_unit"));
  item.quantity_unit = TAVORO_TRY(row_str(row, "quantity_unit"));
  item.tax_type = TAVORO_TRY(row_word<EtimsTaxType>(row, "tax_type", kEtimsTaxTypeWords));
  item.item_code = TAVORO_TRY(row_text(row, "item_code"));
  return item;
}

// False has two meanings: the item has a code, or the name is not in the catalogue at all. Empty
// text counts as no code, the same as NULL.
core::Result<bool> etims_item_awaits_code(BooksContext& books, std::string_view name) {
  const std::int64_t waiting = TAVORO_TRY(query_count(
      books.connection,
      "SELECT count(*) FROM etims_items WHERE key=? AND (item_code IS NULL OR item_code='')",
      {etims_item_key(name)}));
  return waiting > 0;
}

// Uses the member names that record_fields reads, and writes absent values as null instead of
// leaving them out.
core::Json serialize_etims_item_mapping(const EtimsItemMapping& item) {
  return core::Json{
      {"key", item.key},
      {"name", item.name},
      {"categoryId", core::optional_json(item.category_id)},
      {"itemClassCode", item.item_class_code},
      {"itemClassName", core::optional_json(item.item_class_name)},
      {"kind", item.kind ? core::Json(std::string(core::enum_word(kEtimsItemKindWords, *item.kind)))
                         : core::Json(nullptr)},
      {"packagingUnit", item.packaging_unit},
      {"quantityUnit", item.quantity_unit},
      {"taxType", std::string(core::enum_word(kEtimsTaxTypeWords, item.tax_type))},
      {"itemCode", core::optional_json(item.item_code)}};
}

// It opens no transaction itself, so items stored before a failing one stay until the caller rolls
// back. If two items share a key the later one wins: "Tea" with a code followed by "TEA" without
// one, otherwise alike, leaves one row named "TEA" that still has the code.
core::Status save_etims_items(BooksContext& books, std::span<const EtimsItemMapping> items) {
  for (const EtimsItemMapping& given : items) {
    const EtimsItemMapping item = TAVORO_TRY(checked_item(given));
    TAVORO_TRY(upsert_item(books, item));
  }
  return {};
}

BindingTable etims_item_bindings() {
  static constexpr MethodBinding kBindings[] = {
      {"etimsItems", items_command},
      {"etimsSaveItems", save_items_command},
      {"etimsSetItemCode", set_item_code_command},
  };
  return kBindings;
}

}  // namespace tavoro::db
