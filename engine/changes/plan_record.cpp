/*
 * Maps a plan to and from JSON through one field table that reading and writing share. Text goes
 * through read_document first and then read_plan_json, and a failure at either stage comes back as
 * an error value. The generic record functions reach the table through the record_shape overload
 * for Plan. StockLine has a kind of its own because it travels as a bare pair, not as an object.
 */
#include "changes/plan_record.hpp"

#include <array>
#include <utility>

#include "changes/field_kinds.hpp"
#include "changes/json_text.hpp"

namespace tavoro::changes {
namespace plan_fields {

using core::Json;

constexpr std::string_view kExpectPair = "a tuple of size 2";

// [step,line]: exactly two unsigned integers.
struct StockLineKind {
  using Value = StockLine;
  static ReadResult<StockLine> read(const Json& value) {
    if (!value.is_array()) return std::unexpected(invalid_type(found_text(value), kExpectPair));
    const auto& items = value.get_ref<const Json::array_t&>();
    std::array<std::uint64_t, 2> pair{};
    for (std::size_t i = 0; i < items.size(); ++i) {
      // The length is tested before the element is read, so [1,1,3] and [1,1,"x"] both fail as
      // trailing characters, while a bad number in the first two places is reported as that
      // number's own fault.
      if (i == pair.size()) return std::unexpected(trailing_characters());
      auto number = UnsignedKind::read(items[i]);
      if (!number) return std::unexpected(std::move(number).error());
      pair[i] = *number;
    }
    // A short array gets here only once the elements it has were read: [1] gives invalid length 1,
    // but [-2] gives the fault of -2.
    if (items.size() < pair.size())
      return std::unexpected(invalid_length(items.size(), kExpectPair));
    return StockLine{pair[0], pair[1]};
  }
  static void write_text(std::string& out, const StockLine& value) {
    out.push_back('[');
    append_unsigned(out, value.step);
    out.push_back(',');
    append_unsigned(out, value.line);
    out.push_back(']');
  }
  static Json tree(const StockLine& value) { return Json::array({value.step, value.line}); }
};

using TreesKind = ListKind<TreeKind>;
using TextsKind = ListKind<TextKind>;

// The order of entries is the order of members in the text and of elements in the array form.
// Moving or renaming one changes the bytes the preview hash is taken over.
constexpr std::array kPlan{
    field<&Plan::preview, RecordKind<AiPreview>>("preview"),
    field<&Plan::steps, ListKind<RecordKind<Step>>>("steps"),
    field<&Plan::pre, ListKind<RecordKind<Assertion>>>("pre"),
    field<&Plan::expected, TreesKind>("expected"),
    field<&Plan::post_expected, TreesKind>("post_expected"),
    field<&Plan::dedup_keys, TextsKind>("dedup_keys"),
    field<&Plan::kinds, TextsKind>("kinds"),
    field<&Plan::blocks, TextsKind>("blocks"),
    field<&Plan::undo, ListKind<UndoKind>>("undo"),
    field<&Plan::undo_groups, ListKind<ListKind<UnsignedKind>>>("undo_groups"),
    field<&Plan::completed_undo, TextsKind>("completed_undo"),
    field<&Plan::stock_lines, ListKind<StockLineKind>>("stock_lines"),
};

}  // namespace plan_fields

const RecordShape& record_shape(RecordTag<Plan>) {
  static constexpr RecordShape kShape{"struct Plan", plan_fields::kPlan, UnknownFields::Skipped,
                                      ExtraElements::Trailing};
  return kShape;
}

ReadResult<Plan> read_plan_json(const core::Json& value) {
  return read_record<Plan>(value);
}

ReadResult<Plan> read_plan_text(std::string_view text) {
  auto document = read_document(text);
  if (!document) return std::unexpected(std::move(document).error());
  return read_plan_json(*document);
}

void write_plan_json(std::string& out, const Plan& plan) {
  write_record_text(out, plan);
}

}  // namespace tavoro::changes
