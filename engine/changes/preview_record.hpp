// What a person sees before an assistant change is applied: its heading and
// classes, the records that change with their values before and after, the
// money movements, the files it produces and everything that deserves a second
// look. The planner fills it; it travels inside the plan (so inside the preview
// hash) and reaches the interface as a value tree.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "changes/read_error.hpp"
#include "changes/record_shape.hpp"
#include "core/json.hpp"
#include "core/money.hpp"

namespace tavoro::changes {

// In ascending rank: a change's class is the highest of its operations'.
enum class AiActionClass : std::uint8_t {
  Look,
  Draft,
  Post,
  Setup,
  MoneyOut,
  Send,
  Critical,
  Irreversible,
};
inline constexpr std::array<std::string_view, 8> kAiActionClassWords{
    "Look", "Draft", "Post", "Setup", "MoneyOut", "Send", "Critical", "Irreversible"};

// The kind of outside content that taints a conversation.
enum class AiTaintSource : std::uint8_t { Statement, Attachment, Import, ForeignAuthor };
inline constexpr std::array<std::string_view, 4> kAiTaintSourceWords{"statement", "attachment",
                                                                     "import", "foreign_author"};

struct ReadMoney {
  core::Amount value_minor = 0;
  std::string display;  // in the book's currency

  bool operator==(const ReadMoney&) const = default;
};

// An output file the change will produce.
struct AiFilePreview {
  std::uint64_t step = 0;  // the step (from 0) that produces it
  std::string title;
  std::uint64_t row_count = 0;
  ReadMoney total;
  bool has_warnings = false;

  bool operator==(const AiFilePreview&) const = default;
};

// A thing that changes. Without a value before, `before` is not written.
struct ChangeSetPreviewLinesItem {
  std::string label;
  std::optional<std::string> before;
  std::string after;

  bool operator==(const ChangeSetPreviewLinesItem&) const = default;
};

// A money movement: `delta` is signed, in minor units of `currency`.
struct ChangeSetPreviewEffectsItem {
  std::string label;
  core::Amount delta = 0;
  std::string currency;

  bool operator==(const ChangeSetPreviewEffectsItem&) const = default;
};

// Where a proposed value (a path into the proposal) came from.
struct AiValueSource {
  std::string path;
  std::string source;
  bool trusted = false;

  bool operator==(const AiValueSource&) const = default;
};

struct AiPreview {
  std::vector<AiFilePreview> file_previews;
  std::string title;
  std::string summary;
  AiActionClass action_class = AiActionClass::Look;  // `class`
  std::vector<AiActionClass> classes;                // each once, in the order first met
  core::Amount amount = 0;
  std::vector<std::string> interpretation;
  std::vector<std::string> intent_mismatches;
  std::vector<ChangeSetPreviewLinesItem> lines;
  std::vector<ChangeSetPreviewEffectsItem> effects;
  std::vector<std::string> warnings;
  std::vector<std::string> duplicates;
  std::vector<std::string> irreversible;
  bool tainted = false;  // true whenever the conversation has taint sources
  std::vector<AiTaintSource> taint_sources;
  std::vector<AiValueSource> value_sources;
  std::vector<std::string> unreviewed;
  bool approval_required = false;
  bool reversible = false;
  std::uint64_t step_count = 0;  // three for each step, one for each precondition

  bool operator==(const AiPreview&) const = default;
};

const RecordShape& record_shape(RecordTag<ReadMoney>);
const RecordShape& record_shape(RecordTag<AiFilePreview>);
const RecordShape& record_shape(RecordTag<ChangeSetPreviewLinesItem>);
const RecordShape& record_shape(RecordTag<ChangeSetPreviewEffectsItem>);
const RecordShape& record_shape(RecordTag<AiValueSource>);
const RecordShape& record_shape(RecordTag<AiPreview>);

// From an object (unknown members skipped) or the array of its 20 members.
ReadResult<AiPreview> read_ai_preview_json(const core::Json& value);

// Compact text in declaration order; the value tree sorted by name.
void write_ai_preview_json(std::string& out, const AiPreview& preview);
core::Json ai_preview_to_value(const AiPreview& preview);

// The enumeration lists alone, as lists of their words.
core::Json action_classes_to_value(const std::vector<AiActionClass>& classes);
core::Json taint_sources_to_value(const std::vector<AiTaintSource>& sources);

}  // namespace tavoro::changes
