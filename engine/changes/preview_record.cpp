/*
 * Describes the preview and the records inside it as field tables, and hands those to the generic
 * record code for reading and writing. Each table pairs a member with the kind that converts it
 * and with its JSON name. The tables nest: the preview's table refers to the smaller records by
 * RecordKind, which needs their record_shape overloads. The public functions at the end only
 * choose the form, compact text or value tree.
 */
#include "changes/preview_record.hpp"

#include <array>
#include <nlohmann/json.hpp>

#include "changes/field_kinds.hpp"

namespace tavoro::changes {
namespace preview_fields {

// Short names for the choices the tables and shapes below repeat. With Skipped, an object may
// carry members the table does not know; with Trailing, an array with an element too many fails as
// trailing characters.
constexpr WhenNone kLeftOut = WhenNone::LeftOut;
constexpr UnknownFields kSkipped = UnknownFields::Skipped;
constexpr ExtraElements kTrailing = ExtraElements::Trailing;

using ClassKind = WordKind<AiActionClass, kAiActionClassWords>;
using ClassesKind = ListKind<ClassKind>;
using TaintSourcesKind = ListKind<WordKind<AiTaintSource, kAiTaintSourceWords>>;
using TextsKind = ListKind<TextKind>;

// MoneyKind takes whole minor units from -9007199254740991 to 9007199254740991; one step beyond
// either end is refused, and so is a fraction such as 2500.5.
constexpr std::array kReadMoney{
    field<&ReadMoney::value_minor, MoneyKind>("value_minor"),
    field<&ReadMoney::display, TextKind>("display"),
};

// The total is a required record, so null is refused here and not read as zero money. Counts must
// be written as whole numbers: 3.0 fails although its value is whole.
constexpr std::array kFilePreview{
    field<&AiFilePreview::step, UnsignedKind>("step"),
    field<&AiFilePreview::title, TextKind>("title"),
    field<&AiFilePreview::row_count, UnsignedKind>("rowCount"),
    field<&AiFilePreview::total, RecordKind<ReadMoney>>("total"),
    field<&AiFilePreview::has_warnings, BoolKind>("hasWarnings"),
};

// `before` alone is left out when none; the array form still needs its
// element, since `after` follows it.
using Line = ChangeSetPreviewLinesItem;
// For a line without a value before, the object form is {"label":"Stock","after":"4"} and the
// array form ["Stock",null,"4"]. The array ["Stock","4"] is refused as having length 2.
constexpr std::array kLine{
    field<&Line::label, TextKind>("label"),
    field<&Line::before, TextKind>("before", kLeftOut),
    field<&Line::after, TextKind>("after"),
};

using Effect = ChangeSetPreviewEffectsItem;
constexpr std::array kEffect{
    field<&Effect::label, TextKind>("label"),
    field<&Effect::delta, MoneyKind>("delta"),
    field<&Effect::currency, TextKind>("currency"),
};

constexpr std::array kValueSource{
    field<&AiValueSource::path, TextKind>("path"),
    field<&AiValueSource::source, TextKind>("source"),
    field<&AiValueSource::trusted, BoolKind>("trusted"),
};

// The order here sets the order of the compact text, the places in the array form and which
// missing field is named first. The preview is part of the plan's text, so a change here also
// changes the plan's hash. `action_class` is written as `class`, a name C++ reserves.
constexpr std::array kPreview{
    field<&AiPreview::file_previews, ListKind<RecordKind<AiFilePreview>>>("filePreviews"),
    field<&AiPreview::title, TextKind>("title"),
    field<&AiPreview::summary, TextKind>("summary"),
    field<&AiPreview::action_class, ClassKind>("class"),
    field<&AiPreview::classes, ClassesKind>("classes"),
    field<&AiPreview::amount, MoneyKind>("amount"),
    field<&AiPreview::interpretation, TextsKind>("interpretation"),
    field<&AiPreview::intent_mismatches, TextsKind>("intentMismatches"),
    field<&AiPreview::lines, ListKind<RecordKind<Line>>>("lines"),
    field<&AiPreview::effects, ListKind<RecordKind<Effect>>>("effects"),
    field<&AiPreview::warnings, TextsKind>("warnings"),
    field<&AiPreview::duplicates, TextsKind>("duplicates"),
    field<&AiPreview::irreversible, TextsKind>("irreversible"),
    field<&AiPreview::tainted, BoolKind>("tainted"),
    field<&AiPreview::taint_sources, TaintSourcesKind>("taintSources"),
    field<&AiPreview::value_sources, ListKind<RecordKind<AiValueSource>>>("valueSources"),
    field<&AiPreview::unreviewed, TextsKind>("unreviewed"),
    field<&AiPreview::approval_required, BoolKind>("approvalRequired"),
    field<&AiPreview::reversible, BoolKind>("reversible"),
    field<&AiPreview::step_count, UnsignedKind>("stepCount"),
};

}  // namespace preview_fields

// The tag's type alone picks the overload, so a record gets its shape at compile time. The shape
// is a static constant, which keeps the returned reference valid for the whole run.
const RecordShape& record_shape(RecordTag<ReadMoney>) {
  using namespace preview_fields;
  static constexpr RecordShape kShape{"struct ReadMoney", kReadMoney, kSkipped, kTrailing};
  return kShape;
}

const RecordShape& record_shape(RecordTag<AiFilePreview>) {
  using namespace preview_fields;
  static constexpr RecordShape kShape{"struct AiFilePreview", kFilePreview, kSkipped, kTrailing};
  return kShape;
}

const RecordShape& record_shape(RecordTag<ChangeSetPreviewLinesItem>) {
  using namespace preview_fields;
  static constexpr RecordShape kShape{"struct ChangeSetPreviewLinesItem", kLine, kSkipped,
                                      kTrailing};
  return kShape;
}

const RecordShape& record_shape(RecordTag<ChangeSetPreviewEffectsItem>) {
  using namespace preview_fields;
  static constexpr RecordShape kShape{"struct ChangeSetPreviewEffectsItem", kEffect, kSkipped,
                                      kTrailing};
  return kShape;
}

const RecordShape& record_shape(RecordTag<AiValueSource>) {
  using namespace preview_fields;
  static constexpr RecordShape kShape{"struct AiValueSource", kValueSource, kSkipped, kTrailing};
  return kShape;
}

const RecordShape& record_shape(RecordTag<AiPreview>) {
  using namespace preview_fields;
  static constexpr RecordShape kShape{"struct AiPreview", kPreview, kSkipped, kTrailing};
  return kShape;
}

ReadResult<AiPreview> read_ai_preview_json(const core::Json& value) {
  return read_record<AiPreview>(value);
}

void write_ai_preview_json(std::string& out, const AiPreview& preview) {
  write_record_text(out, preview);
}

// The tree orders members by name, so its text starts with `amount` where the compact text starts
// with `filePreviews`. The two are not interchangeable as input to a hash.
core::Json ai_preview_to_value(const AiPreview& preview) {
  return record_tree(preview);
}

// Uses the same list kind as the `classes` member, so a list converted alone looks exactly as it
// does inside the preview.
core::Json action_classes_to_value(const std::vector<AiActionClass>& classes) {
  return preview_fields::ClassesKind::tree(classes);
}

// Statement followed by ForeignAuthor gives ["statement","foreign_author"]; the order of the input
// is kept.
core::Json taint_sources_to_value(const std::vector<AiTaintSource>& sources) {
  return preview_fields::TaintSourcesKind::tree(sources);
}

}  // namespace tavoro::changes
