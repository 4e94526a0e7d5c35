// A record as the record methods show it: amounts as decimal text, lines by
// their own sub-fields, and identity details always masked; the full value is
// given only by revealing one field, which leaves an audit event.
#include <algorithm>
#include <nlohmann/json.hpp>

#include "core/unicode_text.hpp"
#include "db/base/text_util.hpp"
#include "db/ext/ext.hpp"

namespace tavoro::db {
namespace {

constexpr std::string_view kXrMaskBullets = "\u2022\u2022\u2022";

// The integer with `implied` decimals, trailing zero decimals dropped down to
// `min_decimals`.
std::string xr_fixed_decimal_text(std::int64_t value, int implied, int min_decimals) {
  // Shows a whole number of small units as decimal text: 1250 with two implied and two kept
  // decimals gives "12.50", and 1500 with three implied and none kept gives "1.5". The padding
  // relies on `implied` being at least 1; the callers pass 2 or 3.
  const bool negative = value < 0;
  // Negated as unsigned because the lowest int64 has no positive counterpart: its magnitude,
  // 9223372036854775808, fits only here.
  std::uint64_t magnitude =
      negative ? std::uint64_t(0) - static_cast<std::uint64_t>(value) : std::uint64_t(value);
  std::uint64_t scale = 1;
  for (int i = 0; i < implied; ++i) scale *= 10;
  std::string decimals = std::to_string(magnitude % scale);
  // Restores the zeros the remainder lost: 1205 leaves 5, which must read "05" to give "12.05" and
  // not "12.5".
  decimals.insert(0, static_cast<std::size_t>(implied) - decimals.size(), '0');
  while (decimals.size() > static_cast<std::size_t>(min_decimals) && decimals.back() == '0')
    decimals.pop_back();
  std::string text = negative ? "-" : "";
  text += std::to_string(magnitude / scale);
  if (!decimals.empty()) text += "." + decimals;
  return text;
}

// A stored value that isn't a whole number within int64 shows as null instead of being rounded or
// wrapped.
core::Json xr_shown_amount(const core::Json& stored, int implied, int min_decimals) {
  if (!stored.is_number_integer()) return nullptr;
  if (stored.is_number_unsigned() &&
      stored.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX))
    return nullptr;
  return xr_fixed_decimal_text(stored.get<std::int64_t>(), implied, min_decimals);
}

bool is_xr_identity(const ext::Field& field) {
  return field.field_class == ext::FieldClass::Identity;
}

// The last three characters of the trimmed text behind the bullets.
core::Json xr_masked_value(const core::Json& value) {
  // Null stays null, so a detail that was never filled in can be told from a masked one.
  if (value.is_null()) return value;
  if (!value.is_string()) return std::string(kXrMaskBullets);
  const std::string_view trimmed = trim_white_space(value.get_ref<const std::string&>());
  // Collects where each character begins, so the cut falls between characters and not inside a
  // multi-byte one. "AB12345" has seven starts, the cut is at the fifth, and "345" follows the
  // bullets.
  std::vector<std::size_t> starts;
  for (std::size_t at = 0; at < trimmed.size();) {
    starts.push_back(at);
    at += core::decode_utf8(trimmed, at).length_bytes;
  }
  const std::size_t from = starts.size() > 3 ? starts[starts.size() - 3] : 0;
  return std::string(kXrMaskBullets) + " " + std::string(trimmed.substr(from));
}

// Masks in place, going down into lines with their sub-fields. The identity test comes first, so a
// lines field that is itself an identity detail becomes bare bullets as a whole.
void mask_xr_identity_fields(std::span<const ext::Field> fields, core::Json& shown) {
  for (const ext::Field& field : fields) {
    const auto found = shown.find(field.key);
    if (found == shown.end()) continue;
    if (is_xr_identity(field)) {
      *found = xr_masked_value(*found);
    } else if (field.type == ext::FieldType::Lines && found->is_array()) {
      for (core::Json& line : *found) mask_xr_identity_fields(field.fields, line);
    }
  }
}

// A line that isn't an object becomes an empty one, which keeps the number of lines. Keys without
// a sub-field are dropped: with no field there is no class to say whether they need masking.
core::Json xr_shown_line(const ext::Field& lines_field, const core::Json& line) {
  core::Json shown = core::Json::object();
  if (!line.is_object()) return shown;
  for (const auto& [key, value] : line.items()) {
    const auto sub = std::ranges::find(lines_field.fields, key, &ext::Field::key);
    if (sub == lines_field.fields.end()) continue;
    shown[key] = xr_display_value(*sub, value);
  }
  return shown;
}

}  // namespace

// Formats but doesn't mask: identity details come out in full here. The reveal depends on that,
// and any other caller has to mask the result, as build_xr_record_view does.
core::Json xr_display_value(const ext::Field& field, const core::Json& stored) {
  switch (field.type) {
    case ext::FieldType::Money:
      return xr_shown_amount(stored, 2, 2);
    case ext::FieldType::Quantity:
      // The field's scale is the number of decimals always kept: 1500 shows as "1.50" with scale 2
      // and as "1.5" with none set.
      return xr_shown_amount(stored, 3, std::min<int>(field.scale.value_or(0), 3));
    case ext::FieldType::Lines: {
      core::Json lines = core::Json::array();
      if (!stored.is_array()) return lines;
      for (const core::Json& line : stored) lines.push_back(xr_shown_line(field, line));
      return lines;
    }
    default:
      return stored;
  }
}

XrRecord build_xr_record_view(const ext::RecordType& type, const XrRecordRow& row) {
  XrRecord view;
  view.id = row.id;
  view.type = row.type;
  view.number = row.number;
  view.state = row.state;
  std::vector<std::string> keys;
  for (const auto& [key, value] : row.input.items()) keys.push_back(key);
  std::ranges::sort(keys);
  for (const std::string& key : keys) {
    const auto field = std::ranges::find(type.fields, key, &ext::Field::key);
    if (field == type.fields.end()) continue;
    view.fields[key] = xr_display_value(*field, row.input[key]);
  }
  // Must come after all fields are filled in; until then the view holds identity details in full.
  mask_xr_identity_fields(type.fields, view.fields);
  view.dims = row.dims;
  view.created_by_id = row.created_by_id;
  view.created_by_name = row.created_by_name;
  view.created_at = row.created_at;
  view.discarded = xr_record_discarded(row);
  const auto auto_approved = row.data.find("autoApproved");
  // The flag is missing when no applied step carried a decision, and that counts as not
  // auto-approved.
  view.auto_approved =
      auto_approved != row.data.end() && auto_approved->is_boolean() && auto_approved->get<bool>();
  return view;
}

// The write methods also build their replies through this, so a reply to a change is masked and
// needs the view permission just as a plain read does.
core::Result<XrRecord> read_xr_type_access(BooksContext& ctx, std::string_view id) {
  const XrRecordRow row = TAVORO_TRY(get_xr_record(ctx, id));
  const XrList list = TAVORO_TRY(load_ext_list(ctx, row.type));
  TAVORO_TRY(require_ext_access(ctx, list.installed, "xrGet", list.type.permissions.view));
  return build_xr_record_view(list.type, row);
}

// An absent number or state is written as null and not left out, so the reply has the same keys
// for each record.
core::Result<core::Json> xr_record_reply(const XrRecord& record) {
  const auto optional_text = [](const std::optional<std::string>& text) {
    return text ? core::Json(*text) : core::Json(nullptr);
  };
  core::Json reply = core::Json::object();
  reply["id"] = record.id;
  reply["type"] = record.type;
  reply["number"] = optional_text(record.number);
  reply["state"] = optional_text(record.state);
  reply["fields"] = record.fields;
  reply["dims"] = core::serialize_dims(record.dims);
  reply["createdById"] = record.created_by_id;
  reply["createdByName"] = record.created_by_name;
  reply["createdAt"] = record.created_at;
  reply["discarded"] = record.discarded;
  reply["autoApproved"] = record.auto_approved;
  // A value that cannot be written (invalid UTF-8 from a hand-edited book)
  // fails here rather than in the host.
  TAVORO_TRY(compact_json_text(reply));
  return reply;
}

}  // namespace tavoro::db
