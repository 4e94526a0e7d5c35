/*
 * Defines the top level of a block's manifest and the four calls that read and write it. The
 * manifest table names the kind for each section, so reading a manifest descends into the tables
 * of records, forms, views, workflows and the rest. Reading takes either text or a parsed value,
 * and writing likewise gives text or a value, with the same table behind all four.
 */
#include "ext/manifest.hpp"

#include <array>

namespace tavoro::ext {
namespace manifest_shape {

// A word's position gives its Place value, so this order must follow the enumerators. Matching is
// by exact case: `Stock` is read, `stock` is refused.
constexpr std::array<std::string_view, 8> kPlaceWords{"Home",  "Sales",  "Purchases", "Money",
                                                      "Stock", "People", "Reports",   "Settings"};

constexpr std::array kRequiresKeys{
    defaulted_key<&Requires::blocks, TextListKind>("blocks", WhenDefault::Written),
};

constexpr std::array kPermissionDefKeys{
    required_key<&PermissionDef::id, TextKind>("id"),
    required_key<&PermissionDef::label, TextKind>("label"),
};

// For sections a block may do without. An absent key reads as the default value, and a default
// value is not written, so `"forms":[]` does not come back.
template <auto Member, class Kind>
constexpr KeyShape unless_empty(std::string_view name) {
  return defaulted_key<Member, Kind>(name, WhenDefault::LeftOut);
}

// Seven keys are required, from `manifest` to `place`. Moving a row changes the text written for
// existing manifests, so a new section affects least when added at the end.
constexpr std::array kManifestKeys{
    optional_key<&Manifest::schema, TextKind>("$schema"),
    required_key<&Manifest::manifest, U32Kind>("manifest"),
    required_key<&Manifest::id, TextKind>("id"),
    required_key<&Manifest::version, TextKind>("version"),
    required_key<&Manifest::catalogue, U32Kind>("catalogue"),
    required_key<&Manifest::name, TextKind>("name"),
    required_key<&Manifest::summary, TextKind>("summary"),
    required_key<&Manifest::place, WordKind<Place>>("place"),
    unless_empty<&Manifest::requires_blocks, RecordKind<Requires>>("requires"),
    unless_empty<&Manifest::permissions, RecordListKind<PermissionDef>>("permissions"),
    unless_empty<&Manifest::role_defaults, TextMapKind<TextListKind>>("roleDefaults"),
    unless_empty<&Manifest::scopes, TextListKind>("scopes"),
    unless_empty<&Manifest::records, RecordListKind<RecordType>>("records"),
    unless_empty<&Manifest::forms, RecordListKind<Form>>("forms"),
    unless_empty<&Manifest::views, RecordListKind<View>>("views"),
    unless_empty<&Manifest::exports, RecordListKind<ExportDef>>("exports"),
    unless_empty<&Manifest::slots, RecordListKind<Slot>>("slots"),
    unless_empty<&Manifest::params, RecordListKind<Param>>("params"),
    unless_empty<&Manifest::workflows, RecordListKind<Workflow>>("workflows"),
    unless_empty<&Manifest::reports, RecordListKind<Report>>("reports"),
};

}  // namespace manifest_shape

const WordList& word_list(WordTag<Place>) {
  static constexpr WordList kList{"enum Place", manifest_shape::kPlaceWords};
  return kList;
}

const RecordShape& record_shape(RecordTag<Requires>) {
  static constexpr RecordShape kShape{"struct Requires", manifest_shape::kRequiresKeys};
  return kShape;
}

const RecordShape& record_shape(RecordTag<PermissionDef>) {
  static constexpr RecordShape kShape{"struct PermissionDef", manifest_shape::kPermissionDefKeys};
  return kShape;
}

const RecordShape& record_shape(RecordTag<Manifest>) {
  static constexpr RecordShape kShape{"struct Manifest", manifest_shape::kManifestKeys};
  return kShape;
}

// Reading from text can refuse a key given twice. A parsed value holds one value per key, so
// prefer this call when the author's own text is at hand.
ReadResult<Manifest> read_manifest_text(std::string_view text) {
  return read_text_as<RecordKind<Manifest>>(text);
}

ReadResult<Manifest> read_manifest_value(const Json& value) {
  return read_value_as<RecordKind<Manifest>>(value);
}

Json manifest_to_value(const Manifest& manifest) {
  return RecordKind<Manifest>::tree(manifest);
}

// The result is the table's form rather than the author's: keys come in table order and empty
// sections are gone, so it need not equal the text that was read.
std::string manifest_to_text(const Manifest& manifest) {
  return text_of<RecordKind<Manifest>>(manifest);
}

}  // namespace tavoro::ext
