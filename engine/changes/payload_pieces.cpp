#include "changes/payload_pieces.hpp"

#include <nlohmann/json.hpp>

#include "core/money_text.hpp"

namespace tavoro::changes {
namespace piece_fields {

constexpr std::array kDimsFields{
    field<&AiDocumentDims::branchId, TextKind>("branchId"),
    field<&AiDocumentDims::departmentId, TextKind>("departmentId"),
    field<&AiDocumentDims::projectId, TextKind>("projectId"),
};

}  // namespace piece_fields

const RecordShape& record_shape(RecordTag<AiDocumentDims>) {
  static constexpr RecordShape kShape{"struct AiDocumentDims", piece_fields::kDimsFields};
  return kShape;
}

namespace detail {

ReadResult<std::string> decimal_text(const core::Json& value, std::uint32_t scale,
                                     std::uint32_t integer_digits) {
  auto text = TextKind::read(value);
  if (!text) return text;
  // Only the form is kept: the scaled number is the planner's to work out.
  if (auto checked = core::parse_decimal(*text, scale, integer_digits); !checked) {
    return std::unexpected(read_message(checked.error().message));
  }
  return text;
}

}  // namespace detail

}  // namespace tavoro::changes
