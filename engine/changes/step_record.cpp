/*
 * Reads and writes a step through one table of its two members, so a single step, a list of steps
 * and the written text share the same names.
 */
#include "changes/step_record.hpp"

#include <array>

#include "changes/field_kinds.hpp"

namespace tavoro::changes {
namespace step_fields {

// The order counts: in the array form the method comes first, then the args.
constexpr std::array kStep{
    field<&Step::method, TextKind>("method"),
    field<&Step::args, ListKind<TreeKind>>("args"),
};

}  // namespace step_fields

const RecordShape& record_shape(RecordTag<Step>) {
  static constexpr RecordShape kShape{"struct Step", step_fields::kStep, UnknownFields::Skipped,
                                      ExtraElements::Trailing};
  return kShape;
}

ReadResult<Step> read_step(const core::Json& value) {
  return read_record<Step>(value);
}

ReadResult<std::vector<Step>> read_steps(const core::Json& value) {
  return ListKind<RecordKind<Step>>::read(value);
}

void write_step_json(std::string& out, const Step& step) {
  write_record_text(out, step);
}

}  // namespace tavoro::changes
