// Binding an extension's settings: each value checked against what its slot
// or param takes, the binding as a whole checked for activation by the person
// binding it, then the whole set stored with its one hash. Binding never
// switches anything on.
#include <algorithm>
#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "core/unicode_text.hpp"
#include "db/base/arg_readers.hpp"
#include "db/base/audit.hpp"
#include "db/base/store.hpp"
#include "db/base/write_transaction.hpp"
#include "db/ext/install/install_steps.hpp"
#include "ext/expr/expr_lookups.hpp"

namespace tavoro::db {
namespace {

// ext_bind takes the whole set of settings as one object and replaces what was stored; it does not
// merge. Each key goes through check_setting, which picks the rule for the daily cap, a slot or a
// param, and then the set is judged together. Only after that does save_ext_bindings touch the
// table, all within one write, so a bad value leaves the earlier binding in place. The enabled
// state is not changed here.
const AuditAction kAuditExtBound{"ext.bound", kAuditOpen};

constexpr std::size_t kMaxSettings = 60;
constexpr std::size_t kMaxSlotValueBytes = 128;
constexpr std::size_t kMaxParamTextBytes = 64;
constexpr std::string_view kDailyValueCap = "$dailyValueCap";

// Puts the key in place of the first "{}", so "Choose a value for {}" with "till" reads "Choose a
// value for till". The pattern must contain the marker: without it find returns npos and replace
// throws.
std::string filled(std::string_view pattern, std::string_view key) {
  std::string text(pattern);
  text.replace(text.find("{}"), 2, key);
  return text;
}

core::Status check_slot_value(BooksContext& books, const ext::Slot& slot, const core::Json& value) {
  // The size is tested on the text as sent, blanks included, and trimming serves only to detect a
  // blank value. What gets stored is the untrimmed text, which is why template_steps trims again
  // when it reads a slot.
  if (!value.is_string() || value.get_ref<const std::string&>().size() > kMaxSlotValueBytes ||
      core::trim_ascii_blanks(value.get_ref<const std::string&>()).empty())
    return std::unexpected(core::invalid_input(filled("Choose a value for {}", slot.id)));
  // Only accounts are looked up in the books at this point. For other kinds the checks above are
  // all this function asks.
  if (ext::parse_ref_kind(slot.kind) != "money.account") return {};
  const std::optional<RowMap> account = TAVORO_TRY(query_first_row(
      books.connection, "SELECT 1 FROM accounts WHERE id=?", {value.get<std::string>()}));
  if (!account)
    return std::unexpected(core::invalid_input(filled("Choose an account for {}", slot.id)));
  return {};
}

// Tests one end of a money range, inclusive: with a limit of 100.00 the value 100.00 fits at
// either end. A bound that is absent, not text or not readable as money sets no limit.
bool within_money_bound(const std::optional<core::Json>& bound, std::int64_t value, bool lower) {
  if (!bound || !bound->is_string()) return true;
  const std::optional<std::int64_t> limit = read_money_text(bound->get<std::string>());
  if (!limit) return true;
  return lower ? value >= *limit : value <= *limit;
}

// Decides by the param's declared type whether a value may be stored. It answers only yes or no;
// check_setting turns a no into the message naming the key.
bool param_value_fits(const ext::Param& param, const core::Json& value,
                      const ext::Capabilities& catalogue) {
  const auto text_of_length = [&value] {
    return value.is_string() && !value.get_ref<const std::string&>().empty() &&
           value.get_ref<const std::string&>().size() <= kMaxParamTextBytes;
  };
  switch (param.type) {
    case ext::ParamType::Money: {
      if (!value.is_string()) return false;
      const std::optional<std::int64_t> amount = read_money_text(value.get<std::string>());
      return amount && within_money_bound(param.min, *amount, true) &&
             within_money_bound(param.max, *amount, false);
    }
    case ext::ParamType::Count:
      // The JSON library keeps whole numbers as either signed or unsigned, so both forms are
      // tested. 3 fits, while -1, 3.5 and the text "3" do not.
      return value.is_number_unsigned() ||
             (value.is_number_integer() && value.get<std::int64_t>() >= 0);
    case ext::ParamType::Choice:
      return value.is_string() &&
             std::ranges::find(param.options, value.get<std::string>(),
                               &ext::ChoiceOption::value) != param.options.end();
    case ext::ParamType::Boolean:
      return value.is_boolean();
    case ext::ParamType::TaxClass:
      // A tax class the catalogue does not know would be carried into every
      // document the block writes; only its own words are taken.
      return text_of_length() &&
             std::ranges::find(catalogue.tax_classes, value.get<std::string>()) !=
                 catalogue.tax_classes.end();
    // These types are checked for being non-empty text of at most 64 bytes, and no further in this
    // function.
    case ext::ParamType::Quantity:
    case ext::ParamType::Percent:
    case ext::ParamType::Duration:
    case ext::ParamType::PriceBasis:
      return text_of_length();
  }
  return false;
}

core::Status check_setting(BooksContext& books, const ext::Manifest& manifest,
                           const ext::Capabilities& catalogue, const std::string& key,
                           const core::Json& value) {
  // The daily cap is a key of its own, declared neither as slot nor as param, so it has to be
  // recognised before the manifest is searched or it would be refused as unknown. Zero is a valid
  // cap.
  if (key == kDailyValueCap) {
    const std::optional<std::int64_t> cap =
        value.is_string() ? read_money_text(value.get<std::string>()) : std::nullopt;
    if (!cap || *cap < 0)
      return std::unexpected(core::invalid_input("Check the daily amount limit"));
    return {};
  }
  const auto slot = std::ranges::find(manifest.slots, key, &ext::Slot::id);
  // Slots are searched before params, so if both declared the same id the slot's rule would
  // decide.
  if (slot != manifest.slots.end()) return check_slot_value(books, *slot, value);
  const auto param = std::ranges::find(manifest.params, key, &ext::Param::id);
  if (param != manifest.params.end()) {
    if (param_value_fits(*param, value, catalogue)) return {};
    return std::unexpected(core::invalid_input(filled("Check the value for {}", key)));
  }
  return std::unexpected(core::invalid_input(filled("{} is not a setting of this feature", key)));
}

core::Status save_ext_bindings(BooksContext& books, std::string_view ext_id,
                               const ext::SlotBindings& settings, const std::string& hash) {
  const ext::SlotBindings stored = TAVORO_TRY(load_ext_bindings(books, ext_id));
  // Removes the keys the new set no longer names. With a and b stored and b and c sent, a is
  // deleted here, then b is updated and c inserted below.
  for (const auto& [slot, value] : stored) {
    if (settings.contains(slot)) continue;
    TAVORO_TRY(sql_execute(books.connection,
                           "DELETE FROM ext_bindings WHERE ext_id=? AND slot_id=?",
                           {std::string(ext_id), slot}));
  }
  core::Json keys = core::Json::array();
  for (const auto& [slot, value] : settings) {
    const std::string text = TAVORO_TRY(compact_json_text(value));
    // Every row of the set carries the same hash, so rows whose value stayed the same are
    // rewritten too; otherwise one binding would hold two hashes.
    TAVORO_TRY(sql_execute(books.connection,
                           "INSERT INTO ext_bindings(ext_id,slot_id,value_json,binding_hash) "
                           "VALUES(?,?,?,?) ON CONFLICT(ext_id,slot_id) DO UPDATE SET "
                           "value_json=excluded.value_json,binding_hash=excluded.binding_hash",
                           {std::string(ext_id), slot, text, hash}));
    keys.push_back(slot);
  }
  // The audit entry names the keys and the hash but not the values.
  return write_audit_log(books, kAuditExtBound,
                         {{"ext", ext_id}, {"bindingHash", hash}, {"keys", std::move(keys)}});
}

}  // namespace

core::Result<core::Json> ext_bind(BooksContext& books, std::span<const core::Json> args) {
  const std::string ext_id = TAVORO_TRY(require_text_value(argument_at(args, 0)));
  const core::Json& argument = argument_at(args, 1);
  if (!argument.is_object()) return std::unexpected(core::fields_error());
  // Taken in ascending order of key, whatever order they came in.
  ext::SlotBindings settings;
  for (const auto& [key, value] : argument.items()) settings[key] = value;
  TAVORO_TRY(require_ext_manage(books));
  const ext::Capabilities catalogue = TAVORO_TRY(load_ext_catalogue());
  TAVORO_TRY(write_transaction(books, [&](BooksContext& inner) -> core::Status {
    const InstalledExtension installed = TAVORO_TRY(require_installed(inner, ext_id));
    // Comes before the loop so that an oversized set is refused without a database lookup for each
    // of its slots.
    if (settings.size() > kMaxSettings)
      return std::unexpected(core::invalid_input("Too many settings"));
    for (const auto& [key, value] : settings)
      TAVORO_TRY(check_setting(inner, installed.manifest, catalogue, key, value));
    // Runs on the complete set, after each value has passed alone, because this check needs to see
    // the settings side by side.
    TAVORO_TRY(check_activation_binding(inner, installed.manifest, catalogue, settings));
    // This hash goes into the activation fingerprint, so binding other values while an approval is
    // waiting gives the activation a new fingerprint.
    const std::string hash = TAVORO_TRY(binding_hash_of(argument));
    return save_ext_bindings(inner, ext_id, settings, hash);
  }));
  const std::optional<InstalledExtension> installed = TAVORO_TRY(load_ext_install(books, ext_id));
  if (!installed) return std::unexpected(core::storage_error());
  return ext_summary(books, *installed);
}

}  // namespace tavoro::db
