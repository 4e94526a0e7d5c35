/*
 * Turns an item description, given as JSON or as a document line, into one KRA item code that
 * stays the same from then on. Everything ends in register_item_code: it takes a code the caller
 * gave, else looks in the store under item_key, else draws a series number, builds the code and
 * stores it as unregistered before KRA hears of it. Only after saveItem succeeds is the row marked
 * registered, so a call that fails midway can be repeated with the same code. Lines and typed
 * inputs are first converted to the same JSON form.
 */
#include "etims-agent/masterdata/items.hpp"

#include <array>
#include <nlohmann/json.hpp>
#include <optional>

#include "core/result.hpp"
#include "core/sha256.hpp"
#include "core/unicode_text.hpp"
#include "etims-agent/agent/kra_client.hpp"
#include "etims-agent/documents/fiscal_document.hpp"
#include "etims-agent/json/ordered_writer.hpp"
#include "etims-agent/json/text_chars.hpp"
#include "etims-agent/ledger/ledger_operations.hpp"
#include "etims-agent/masterdata/kra_fields.hpp"
#include "etims-agent/records/enums.hpp"
#include "etims-agent/records/records.hpp"
#include "etims-agent/records/sale_bodies.hpp"
#include "etims-agent/time/kra_time.hpp"

namespace tavoro::etims {
namespace {

constexpr std::string_view kItemCodeGet =
    "SELECT item_cd, registered FROM item_codes WHERE key = ?1";
// A conflicting insert leaves item_cd alone, and MAX lets registered go from 0 to 1 but not back,
// so a late write with 0 cannot undo a finished registration.
constexpr std::string_view kItemCodeUpsert =
    "INSERT INTO item_codes (key, item_cd, registered) VALUES (?1, ?2, ?3)\n"
    "ON CONFLICT(key) DO UPDATE SET registered = MAX(registered, excluded.registered)";
constexpr std::size_t kItemKeyChars = 32;
constexpr std::size_t kItemCodeChars = 20;
constexpr std::size_t kItemSequenceDigits = 7;
constexpr std::size_t kKraItemNameChars = 200;
constexpr std::string_view kDefaultOrigin = "KE";

struct StoredItemCode {
  std::string item_cd;
  bool registered = false;
};

// The member when it is a string, untrimmed.
const std::string* item_string(const core::Json& description, std::string_view name) {
  const core::Json* member = kra_member(description, name);
  return member != nullptr && member->is_string() ? &member->get_ref<const std::string&>()
                                                  : nullptr;
}

std::string item_string_or(const core::Json& description, std::string_view name,
                           std::string_view fallback) {
  const std::string* text = item_string(description, name);
  return text == nullptr ? std::string(fallback) : *text;
}

// Fractional numbers are not rounded: 1.5 gives nullopt, as do text and a missing member.
std::optional<std::int64_t> item_integer(const core::Json& description, std::string_view name) {
  const core::Json* member = kra_member(description, name);
  if (member == nullptr || !member->is_number_integer()) return std::nullopt;
  return member->get<std::int64_t>();
}

// Upper-cased before the cut, because upper-casing can lengthen a text; "ken" becomes "KEN", then
// "KE".
std::string item_country(const core::Json& description) {
  const std::string origin = item_string_or(description, "origin", kDefaultOrigin);
  return take_chars(core::to_unicode_upper(origin), 2);
}

std::string item_kind_text(const core::Json& description) {
  return kra_field_text(description, "kind");
}

// An unknown key is a success holding an empty optional; an error means the store or one of the
// columns could not be read.
AgentResult<std::optional<StoredItemCode>> read_item_code(AgentStore& store,
                                                          const std::string& key) {
  std::optional<StoredItemCode> stored;
  TAVORO_TRY(store.read([&](AgentConnection& connection) -> AgentStatus {
    const std::array<SqlValue, 1> params{key};
    const auto rows = TAVORO_TRY(connection.query(kItemCodeGet, params));
    if (rows.empty()) return {};
    StoredItemCode row;
    row.item_cd = TAVORO_TRY(rows.front().text("item_cd"));
    row.registered = TAVORO_TRY(rows.front().flag("registered"));
    stored = std::move(row);
    return {};
  }));
  return stored;
}

// Writes the row and answers the code it holds afterwards: the first code
// written for a key stays, whatever a later write brings.
AgentResult<std::string> upsert_item_code(AgentStore& store, const std::string& key,
                                          const std::string& item_cd, bool registered) {
  std::string kept;
  TAVORO_TRY(store.write([&](AgentConnection& connection) -> AgentStatus {
    const std::array<SqlValue, 3> params{key, item_cd, std::int64_t{registered ? 1 : 0}};
    TAVORO_TRY(connection.execute(kItemCodeUpsert, params));
    // Read back inside the same write callback, since after a conflict the row may hold another
    // code than item_cd.
    const std::array<SqlValue, 1> get{key};
    const auto rows = TAVORO_TRY(connection.query(kItemCodeGet, get));
    if (rows.empty()) return std::unexpected(EtimsAgentError::storage_error());
    kept = TAVORO_TRY(rows.front().text("item_cd"));
    return {};
  }));
  return kept;
}

// A member's value as the caller gave it, under KRA's name; null when missing.
void write_given(JsonWriter& out, std::string_view kra_key, const core::Json& description,
                 std::string_view member_name) {
  out.plain_key(kra_key);
  if (const core::Json* member = kra_member(description, member_name)) {
    out.value(*member);
  } else {
    out.null();
  }
}

std::string save_item_body(const core::Json& description, const std::string& item_cd) {
  // unitPrice is a whole number of cents: 12550 becomes 125.5. A missing or fractional one becomes
  // 0.
  const double price =
      static_cast<double>(item_integer(description, "unitPrice").value_or(0)) / 100;
  JsonWriter out;
  out.begin_object();
  out.plain_key("itemCd");
  out.string(item_cd);
  write_given(out, "itemClsCd", description, "itemClassCode");
  out.plain_key("itemTyCd");
  out.string(item_type_code(item_kind_text(description)));
  out.plain_key("itemNm");
  out.string(take_chars(kra_field_text(description, "name"), kKraItemNameChars));
  out.plain_key("itemStdNm");
  out.null();
  out.plain_key("orgnNatCd");
  out.string(item_country(description));
  write_given(out, "pkgUnitCd", description, "packagingUnit");
  write_given(out, "qtyUnitCd", description, "quantityUnit");
  write_given(out, "taxTyCd", description, "taxType");
  out.plain_key("btchNo");
  out.null();
  out.plain_key("bcd");
  out.null();
  for (const std::string_view key : {"dftPrc", "grpPrcL1", "grpPrcL2", "grpPrcL3", "grpPrcL4"}) {
    out.plain_key(key);
    out.number(price);
  }
  for (const std::string_view key : {"grpPrcL5", "addInfo", "sftyQty"}) {
    out.plain_key(key);
    out.null();
  }
  out.plain_key("isrcAplcbYn");
  out.string("N");
  out.plain_key("useYn");
  out.string("Y");
  write_registrant_fields(out);
  out.end_object();
  return out.take();
}

}  // namespace

NextSeriesNumber ledger_series_counter(std::shared_ptr<CloudLedger> ledger) {
  // The closure owns a share of the ledger client, so the client lives at least as long as the
  // counter and its copies.
  return [ledger = std::move(ledger)](std::string_view series, std::string_view ref) {
    return ledger_next_series(*ledger, series, ref);
  };
}

void write_registrant_fields(JsonWriter& out) {
  out.plain_key("regrId");
  out.string(kKraUserId);
  out.plain_key("regrNm");
  out.string(kKraUserName);
  out.plain_key("modrId");
  out.string(kKraUserId);
  out.plain_key("modrNm");
  out.string(kKraUserName);
}

void write_kra_amount(JsonWriter& out, std::string_view key, std::int64_t cents) {
  out.plain_key(key);
  out.number(static_cast<double>(cents) / 100);
}

std::string item_key(const core::Json& description) {
  // White space in the name is collapsed before the join, while upper-casing comes after it and
  // covers all five parts: "Sugar  1kg" ends up as "SUGAR 1KG|10101501|B|NT|KG". Changing the
  // member order, the separator or the casing changes the keys, and rows already stored would no
  // longer be found.
  std::string joined = core::collapse_white_space(kra_field_text(description, "name"));
  for (const std::string_view member :
       {"itemClassCode", "taxType", "packagingUnit", "quantityUnit"}) {
    joined += '|';
    joined += kra_field_text(description, member);
  }
  const core::Sha256Digest digest = core::sha256(core::to_unicode_upper(joined));
  return core::to_hex_lower(digest).substr(0, kItemKeyChars);
}

std::string make_item_code(const core::Json& description, std::int64_t number) {
  std::string sequence = std::to_string(number);
  // Guarded because the subtraction is unsigned: with 8 digits it would wrap to a huge count. 12
  // becomes "0000012".
  if (sequence.size() < kItemSequenceDigits) {
    sequence.insert(0, kItemSequenceDigits - sequence.size(), '0');
  }
  const std::string code =
      item_country(description) + std::string(item_type_code(item_kind_text(description))) +
      core::to_unicode_upper(kra_field_text(description, "packagingUnit")) +
      core::to_unicode_upper(kra_field_text(description, "quantityUnit")) + sequence;
  return take_chars(code, kItemCodeChars);
}

Line item_input_to_line(const core::Json& description) {
  Line line;
  // The name goes through kra_field_text, so "  Tea " arrives as "Tea" and the number 5 as "5".
  // The other texts are taken only when they are strings, and keep their spaces.
  line.name = kra_field_text(description, "name");
  line.item_class_code = item_string_or(description, "itemClassCode", "");
  line.packaging_unit = item_string_or(description, "packagingUnit", "NT");
  line.quantity_unit = item_string_or(description, "quantityUnit", "U");
  line.tax_type = item_string_or(description, "taxType", "B");
  const core::Json* quantity = kra_member(description, "quantity");
  line.quantity = quantity != nullptr && quantity->is_number() ? quantity->get<double>() : 1;
  line.unit_price = item_integer(description, "unitPrice").value_or(0);
  line.discount = item_integer(description, "discount");
  if (const std::string* code = item_string(description, "itemCode")) line.item_code = *code;
  if (const std::string* kind = item_string(description, "kind")) line.kind = *kind;
  return line;
}

core::Json item_description(const EtimsItemInput& input) {
  // Goes through the record's JSON text, so that a typed input and a raw description are read by
  // the same helpers.
  return core::parse_json(write_record_text(input));
}

AgentResult<std::string> register_item_code(MasterDataContext& context,
                                            const core::Json& description,
                                            RegisterWithKra registration) {
  // A given code wins before the store is touched, so no row is written and KRA is not asked. An
  // empty or non-text one counts as none.
  if (const std::string* given = item_string(description, "itemCode"); given && !given->empty()) {
    return *given;
  }
  AgentStore& store = context.agent.store();
  const std::string key = item_key(description);
  const auto stored = TAVORO_TRY(read_item_code(store, key));
  if (stored && stored->registered) return stored->item_cd;
  // Without registration, a code still waiting for KRA is good enough; an empty string says that
  // none has been made yet.
  if (registration == RegisterWithKra::No) return stored ? stored->item_cd : std::string();

  std::string item_cd;
  if (stored) {
    item_cd = stored->item_cd;
  } else {
    // The item key goes along as the ref, which lets the ledger answer the same number for the
    // same item after the local row is lost.
    const std::int64_t number = TAVORO_TRY(context.next_series(kItemSeries, key));
    // Stored before saveItem is sent. The code used from here on is the one the row holds, which
    // may be an earlier writer's.
    item_cd = TAVORO_TRY(upsert_item_code(store, key, make_item_code(description, number), false));
  }
  TAVORO_TRY(kra_request_checked(context.agent, context.device, "saveItem",
                                 save_item_body(description, item_cd)));
  // Reached only once KRA has accepted the item. If this write fails, the row stays unregistered
  // and the next call sends saveItem again with the same code.
  TAVORO_TRY(upsert_item_code(store, key, item_cd, true));
  return item_cd;
}

AgentResult<std::string> item_code_for_line(MasterDataContext& context, const Line& line,
                                            RegisterWithKra registration) {
  // Origin is not set here, so codes made from lines begin with "KE". A line without a code gives
  // a null member, which register_item_code reads as no code.
  core::Json description = core::Json::object();
  description["name"] = line.name;
  description["itemClassCode"] = line.item_class_code;
  description["packagingUnit"] = line.packaging_unit;
  description["quantityUnit"] = line.quantity_unit;
  description["taxType"] = line.tax_type;
  description["unitPrice"] = line.unit_price;
  description["itemCode"] = line.item_code ? core::Json(*line.item_code) : core::Json();
  description["kind"] = line.kind.value_or("goods");
  return register_item_code(context, description, registration);
}

AgentResult<std::vector<std::string>> item_codes_for_lines(MasterDataContext& context,
                                                           std::span<const Line> lines,
                                                           RegisterWithKra registration) {
  std::vector<std::string> codes;
  codes.reserve(lines.size());
  // Lines are handled one after another, so a repeated item finds the row its first occurrence
  // stored. Rows stored before a failing line stay in the store.
  for (const Line& line : lines) {
    std::string code = TAVORO_TRY(item_code_for_line(context, line, registration));
    codes.push_back(std::move(code));
  }
  return codes;
}

AgentStatus check_etims_item(const EtimsItemInput& input, std::int64_t now_ms) {
  // The header values are fillers that make the sale complete around the one line under test;
  // nothing is stored or sent from it.
  SaleInput sale;
  sale.trader_invoice_number = "item";
  sale.date = format_local_datetime(now_ms);
  sale.payment_type = "CASH";
  sale.lines.push_back(item_input_to_line(item_description(input)));
  TAVORO_TRY(check_sale_input(sale));
  return {};
}

AgentResult<EtimsItemResult> register_etims_item(MasterDataContext& context,
                                                 const EtimsItemInput& input) {
  TAVORO_TRY(check_etims_item(input, context.agent.clock().now_ms()));
  EtimsItemResult result;
  result.item_code =
      TAVORO_TRY(register_item_code(context, item_description(input), RegisterWithKra::Yes));
  return result;
}

}  // namespace tavoro::etims
