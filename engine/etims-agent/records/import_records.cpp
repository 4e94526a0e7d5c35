/*
 * Ties the import records to their JSON keys and builds the id of an import item. Each spec pairs
 * members with keys in the order they are written, and the shared codec reads and writes through
 * these specs. The decision status goes through `enum_texts`, which supplies its words.
 * `import_item_id` stands apart from the codec and joins three values into one text.
 */
#include "etims-agent/records/import_records.hpp"

#include <array>
#include <charconv>

#include "etims-agent/records/record_codec.hpp"

namespace tavoro::etims {
namespace {
// Kept in the order of the EtimsImportDecisionStatus enumerators: Approved is 0 and "approved"
// comes first. The span carries no enum values, so position is the only link between word and
// value; a new enumerator needs its word at the same index.
constexpr std::array<std::string_view, 2> kDecisionStatuses{"approved", "cancelled"};
}  // namespace

// The argument only selects the overload by its type, so its value is ignored. The span points at
// a constant with static storage and stays valid for the whole run.
std::span<const std::string_view> enum_texts(EtimsImportDecisionStatus) {
  return kDecisionStatuses;
}

TAVORO_ETIMS_SPEC(EtimsImportItem, kNoneLeftOut, kUnknownSkipped, field<&EtimsImportItem::id>("id"),
                  field<&EtimsImportItem::task_code>("taskCode"),
                  field<&EtimsImportItem::declaration_date>("declarationDate"),
                  field<&EtimsImportItem::item_seq>("itemSeq"),
                  field<&EtimsImportItem::declaration_number>("declarationNumber"),
                  field<&EtimsImportItem::hs_code>("hsCode"), field<&EtimsImportItem::name>("name"),
                  field<&EtimsImportItem::origin>("origin"),
                  field<&EtimsImportItem::quantity>("quantity"),
                  field<&EtimsImportItem::quantity_unit>("quantityUnit"),
                  field<&EtimsImportItem::packages>("packages"),
                  field<&EtimsImportItem::packaging_unit>("packagingUnit"),
                  field<&EtimsImportItem::supplier_name>("supplierName"),
                  field<&EtimsImportItem::agent_name>("agentName"),
                  field<&EtimsImportItem::invoice_amount>("invoiceAmount"),
                  field<&EtimsImportItem::invoice_currency>("invoiceCurrency"),
                  field<&EtimsImportItem::status>("status"));
TAVORO_ETIMS_SPEC(EtimsImportsPage, kNoneLeftOut, kUnknownSkipped,
                  field<&EtimsImportsPage::items>("items"),
                  field<&EtimsImportsPage::last_updated>("lastUpdated"));
TAVORO_ETIMS_SPEC(EtimsImportDecisionAs, kNoneLeftOut, kUnknownSkipped,
                  field<&EtimsImportDecisionAs::name>("name"),
                  field<&EtimsImportDecisionAs::item_class_code>("itemClassCode"),
                  field<&EtimsImportDecisionAs::packaging_unit>("packagingUnit"),
                  field<&EtimsImportDecisionAs::quantity_unit>("quantityUnit"),
                  field<&EtimsImportDecisionAs::tax_type>("taxType"),
                  field<&EtimsImportDecisionAs::kind>("kind"),
                  field<&EtimsImportDecisionAs::origin>("origin"),
                  field<&EtimsImportDecisionAs::item_code>("itemCode"),
                  field<&EtimsImportDecisionAs::unit_price>("unitPrice"));
// `item` and `as` are records themselves, with their own specs above. When `as` is none its key is
// left out altogether instead of being written as null.
TAVORO_ETIMS_SPEC(EtimsImportDecision, kNoneLeftOut, kUnknownSkipped,
                  field<&EtimsImportDecision::item>("item"),
                  field<&EtimsImportDecision::accept>("accept"),
                  field<&EtimsImportDecision::as>("as"));
TAVORO_ETIMS_SPEC(EtimsImportDecisionResult, kNoneLeftOut, kUnknownSkipped,
                  field<&EtimsImportDecisionResult::id>("id"),
                  field<&EtimsImportDecisionResult::status>("status"),
                  field<&EtimsImportDecisionResult::item_code>("itemCode"));

// For task code "T1", date "31052024" and sequence 1 the result is "T1:31052024:1". The texts are
// joined as given, with no check for an empty part or for a colon inside one.
std::string import_item_id(std::string_view task_code, std::string_view declaration_date,
                           double item_seq) {
  // The shortest form of a double needs at most 24 characters, so 32 hold any value.
  std::array<char, 32> buffer{};
  // Without a format argument to_chars gives the shortest text that reads back to the same double:
  // 1.0 becomes "1" and 2.5 stays "2.5".
  const auto written = std::to_chars(buffer.data(), buffer.data() + buffer.size(), item_seq);
  std::string id(task_code);
  id += ':';
  id += declaration_date;
  id += ':';
  // to_chars writes no terminating zero, so the end comes from `written.ptr`; appending the buffer
  // as a C string would rely on its zero fill.
  id.append(buffer.data(), written.ptr);
  return id;
}

}  // namespace tavoro::etims
