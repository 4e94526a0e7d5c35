/*
 * Row tables tie each payload member to its JSON key and value kind, and the record_shape
 * overloads pair a table with the name used in refusals. Row order is part of the format: it sets
 * the array form's positions and the order of written keys.
 */
#include "changes/recurring_dimension_operations.hpp"

#include <array>
#include <nlohmann/json.hpp>

#include "changes/field_kinds.hpp"

namespace tavoro::changes {
namespace recurring_dimension_fields {

// An empty optional with this mark is written without its key, and the array form may stop before
// it.
constexpr WhenNone kLeftOut = WhenNone::LeftOut;

using FrequencyKind = WordKind<RecurringFrequency, kRecurringFrequencyWords>;

constexpr std::array kDimensionCreate{
    field<&DimensionCreate::kind, TextKind>("kind"),
    field<&DimensionCreate::code, TextKind>("code"),
    field<&DimensionCreate::name, TextKind>("name"),
};

// The first three fields are required, so the shortest array form holds the op and three values.
// To give a count without an end date, null must hold the endDate position: "s",null,0.
constexpr std::array kRecurringCreate{
    field<&RecurringCreate::from_invoice_id, TextKind>("fromInvoiceId"),
    field<&RecurringCreate::frequency, FrequencyKind>("frequency"),
    field<&RecurringCreate::start_date, TextKind>("startDate"),
    field<&RecurringCreate::end_date, TextKind>("endDate", kLeftOut),
    field<&RecurringCreate::count, IntegerKind<std::uint32_t>>("count", kLeftOut),
    field<&RecurringCreate::auto_issue, BoolKind>("autoIssue", kLeftOut),
};

}  // namespace recurring_dimension_fields

const RecordShape& record_shape(RecordTag<DimensionCreate>) {
  static constexpr RecordShape kShape{"struct variant ChangeOperation::DimensionCreate",
                                      recurring_dimension_fields::kDimensionCreate};
  return kShape;
}

const RecordShape& record_shape(RecordTag<RecurringCreate>) {
  static constexpr RecordShape kShape{"struct variant ChangeOperation::RecurringCreate",
                                      recurring_dimension_fields::kRecurringCreate};
  return kShape;
}

}  // namespace tavoro::changes
