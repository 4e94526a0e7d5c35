/*
 * Binds the fields of an assertion to their JSON names and kinds, so that the read and write
 * functions here only pass a record, or a list of them, to the shared table-driven code.
 */
#include "changes/assertion_record.hpp"

#include <array>

#include "changes/field_kinds.hpp"

namespace tavoro::changes {
namespace assertion_fields {

constexpr std::array kAssertion{
    field<&Assertion::method, TextKind>("method"),
    field<&Assertion::args, ListKind<TreeKind>>("args"),
    field<&Assertion::expected, TreeKind>("expected"),
    field<&Assertion::selection, ListKind<TextKind>>("selection"),
};

using AssertionsKind = ListKind<RecordKind<Assertion>>;

}  // namespace assertion_fields

const RecordShape& record_shape(RecordTag<Assertion>) {
  // Sets unknown members to be skipped, where the asset and budget operations keep the default and
  // refuse them, so a misspelt member name here is not reported as unknown.
  static constexpr RecordShape kShape{"struct Assertion", assertion_fields::kAssertion,
                                      UnknownFields::Skipped, ExtraElements::Trailing};
  return kShape;
}

ReadResult<Assertion> read_assertion(const core::Json& value) {
  return read_record<Assertion>(value);
}

ReadResult<std::vector<Assertion>> read_assertions(const core::Json& value) {
  return assertion_fields::AssertionsKind::read(value);
}

void write_assertion_json(std::string& out, const Assertion& assertion) {
  write_record_text(out, assertion);
}

void write_assertions_json(std::string& out, const std::vector<Assertion>& assertions) {
  assertion_fields::AssertionsKind::write_text(out, assertions);
}

}  // namespace tavoro::changes
