// Reading, patching and storing the business profile.
#include "db/books/company/business_profile.hpp"

#include <algorithm>
#include <array>
#include <nlohmann/json.hpp>

#include "core/arg_record.hpp"
#include "core/damaged_record.hpp"
#include "core/email_address.hpp"
#include "core/phone_number.hpp"
#include "core/result.hpp"
#include "db/base/store.hpp"
#include "db/base/text_rules.hpp"
#include "db/base/text_util.hpp"
#include "db/base/write_transaction.hpp"
#include "db/books/company/company.hpp"

namespace tavoro::db {

// Ties each JSON key to its field for read_record_detail, which reads both the stored text and a
// patched object. The keys have to match kProfileFields and serialize_business_profile: a key
// written there but not listed here would make the next read fail, because unknown keys are
// refused. allowNegativeStock is optional, so a stored profile without it still reads, as false.
constexpr auto record_fields(core::RecordTag<BusinessProfile>) {
  using R = BusinessProfile;
  return core::fields(core::member<&R::phone, core::as_text>("phone"),
                      core::member<&R::email, core::as_text>("email"),
                      core::member<&R::address, core::as_text>("address"),
                      core::member<&R::tax_id, core::as_text>("taxId"),
                      core::member<&R::vat_registered, core::as_bool>("vatRegistered"),
                      core::member<&R::allow_negative_stock, core::as_bool>(
                          "allowNegativeStock", core::Presence::Optional),
                      core::member<&R::till_number, core::as_text>("tillNumber"),
                      core::member<&R::paybill, core::as_text>("paybill"),
                      core::member<&R::paybill_account, core::as_text>("paybillAccount"),
                      core::member<&R::bank_details, core::as_text>("bankDetails"),
                      core::member<&R::logo_data_url, core::as_text>("logoDataUrl"));
}

namespace {

enum class ProfileValue : std::uint8_t { Flag, Text };

struct ProfileField {
  std::string_view key;
  ProfileValue value;
  std::size_t max_bytes;
};

// The keys a patch may name and the kind of value each takes. Flags carry a limit of 0 that is not
// used, because patched_value returns for them before it looks at max_bytes.
constexpr std::array<ProfileField, 11> kProfileFields{{
    {"phone", ProfileValue::Text, kMaxProfileTextBytes},
    {"email", ProfileValue::Text, kMaxProfileTextBytes},
    {"address", ProfileValue::Text, kMaxProfileTextBytes},
    {"taxId", ProfileValue::Text, kMaxProfileTextBytes},
    {"vatRegistered", ProfileValue::Flag, 0},
    {"allowNegativeStock", ProfileValue::Flag, 0},
    {"tillNumber", ProfileValue::Text, kMaxProfileTextBytes},
    {"paybill", ProfileValue::Text, kMaxProfileTextBytes},
    {"paybillAccount", ProfileValue::Text, kMaxProfileTextBytes},
    {"bankDetails", ProfileValue::Text, kMaxProfileTextBytes},
    {"logoDataUrl", ProfileValue::Text, kMaxLogoDataUrlBytes},
}};

// A logo is matched by its exact leading text, so another image type needs its prefix here and its
// name in the message of check_shapes.
constexpr std::array<std::string_view, 5> kLogoPrefixes{
    "data:image/png;base64,", "data:image/jpeg;base64,", "data:image/webp;base64,",
    "data:image/gif;base64,", "data:image/svg+xml;base64,"};

// The value a patch member leaves in the profile's object.
core::Result<core::Json> patched_value(const ProfileField& field, const core::Json& value) {
  if (field.value == ProfileValue::Flag) {
    // Null is refused for a flag, while for a text it clears the field: a flag has no absent state
    // to go back to.
    if (!value.is_boolean())
      return std::unexpected(core::invalid_input("Choose whether the business is VAT registered"));
    return value;
  }
  if (value.is_null()) return value;
  if (!value.is_string())
    return std::unexpected(core::invalid_input("Enter text or clear this field"));
  // The view points into `value`, so the result below makes its own string. The limit is checked
  // after trimming, so white space around a text does not count towards it.
  const std::string_view trimmed = trim_white_space(value.get_ref<const std::string&>());
  // Blank text becomes null, the same as an explicit null, so a patch never stores an empty
  // string.
  if (trimmed.empty()) return core::Json(nullptr);
  TAVORO_TRY(check_text_limit(trimmed, field.max_bytes));
  return core::Json(std::string(trimmed));
}

// Looks at the whole merged profile and not just the patched fields, so a stored email that does
// not pass would also refuse a patch that names only the address.
core::Status check_shapes(const BusinessProfile& profile) {
  if (profile.email && !core::is_valid_email(*profile.email)) {
    return std::unexpected(core::invalid_input("Enter a valid email address"));
  }
  if (profile.phone && !core::is_phone_number(*profile.phone)) {
    return std::unexpected(core::invalid_input("Enter a phone number, like 0712 345 678"));
  }
  // Dereferences the logo without testing it; the condition below calls this only after it has
  // found a logo.
  const auto has_image_prefix = [&profile](std::string_view prefix) {
    return profile.logo_data_url->starts_with(prefix);
  };
  if (profile.logo_data_url && !std::ranges::any_of(kLogoPrefixes, has_image_prefix)) {
    return std::unexpected(
        core::invalid_input("The logo must be a PNG, JPEG, WebP, GIF or SVG image"));
  }
  return {};
}

// Works on JSON: the stored profile is serialized, each patch member replaces one value, and the
// result is read back into a BusinessProfile. Nothing is written here, so returning at any step
// simply drops the merged object.
core::Result<BusinessProfile> patched_profile(BooksContext& books, const core::Json& patch) {
  if (!patch.is_object())
    return std::unexpected(core::invalid_input("Choose business profile fields"));
  // A damaged stored profile stops the patch here, so it is not overwritten by defaults plus the
  // patch.
  const BusinessProfile current = TAVORO_TRY(get_business_profile(books));
  // The serialized form has every key, so the assignments below replace values and add no new key.
  core::Json merged = serialize_business_profile(current);
  for (const auto& [key, value] : patch.get_ref<const core::Json::object_t&>()) {
    const auto field = std::ranges::find(kProfileFields, key, &ProfileField::key);
    if (field == kProfileFields.end()) {
      return std::unexpected(core::invalid_input("Unknown business profile field"));
    }
    merged[key] = TAVORO_TRY(patched_value(*field, value));
  }
  auto profile = core::read_record_detail<BusinessProfile>(merged);
  if (!profile) return std::unexpected(core::invalid_input("Check the business profile fields"));
  TAVORO_TRY(check_shapes(*profile));
  return std::move(*profile);
}

}  // namespace

core::Result<BusinessProfile> get_business_profile(BooksContext& books) {
  const std::optional<std::string> text =
      TAVORO_TRY(get_meta_value(books, kBusinessProfileMetaKey));
  // A book that never stored a profile gets the defaults; only a text that is present but
  // unreadable is an error.
  if (!text) return BusinessProfile{};
  const core::Json value = core::parse_json(*text);
  auto profile =
      core::read_record_detail<BusinessProfile>(value);  // a discarded value is no object
  if (!profile) return std::unexpected(core::damaged_record("business profile"));
  return std::move(*profile);
}

// Absent texts are written as null and both flags are written each time, so the stored text has
// the vatRegistered key that reading requires.
core::Json serialize_business_profile(const BusinessProfile& profile) {
  core::Json object = core::Json::object();
  object["phone"] = optional_text_json(profile.phone);
  object["email"] = optional_text_json(profile.email);
  object["address"] = optional_text_json(profile.address);
  object["taxId"] = optional_text_json(profile.tax_id);
  object["vatRegistered"] = profile.vat_registered;
  object["allowNegativeStock"] = profile.allow_negative_stock;
  object["tillNumber"] = optional_text_json(profile.till_number);
  object["paybill"] = optional_text_json(profile.paybill);
  object["paybillAccount"] = optional_text_json(profile.paybill_account);
  object["bankDetails"] = optional_text_json(profile.bank_details);
  object["logoDataUrl"] = optional_text_json(profile.logo_data_url);
  return object;
}

core::Result<BusinessProfile> set_business_profile(BooksContext& books, const core::Json& patch) {
  // Read, patch and store under one lock, so a second writer's change to
  // other fields is not lost.
  BusinessProfile profile;
  // The body fills the outer `profile`, so the caller gets exactly what was stored without a
  // second read. If any step fails, the error is returned below and `profile` is not.
  const WriteBody store = [&](BooksContext& inner) -> core::Status {
    profile = TAVORO_TRY(patched_profile(inner, patch));
    const std::string text = TAVORO_TRY(compact_json_text(serialize_business_profile(profile)));
    return set_meta_value(inner, kBusinessProfileMetaKey, text);
  };
  TAVORO_TRY(write_transaction(books, store));
  return profile;
}

}  // namespace tavoro::db
