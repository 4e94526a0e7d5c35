/*
 * Ties the code list, item class and item registration records to their JSON keys for the shared
 * codec, which does the reading and writing. The order of fields in a spec is the order in the
 * written text.
 */
#include "etims-agent/records/item_records.hpp"

#include "etims-agent/records/record_codec.hpp"

namespace tavoro::etims {

TAVORO_ETIMS_SPEC(EtimsCodeEntry, kNoneAsNull, kUnknownSkipped,
                  field<&EtimsCodeEntry::code>("code"), field<&EtimsCodeEntry::name>("name"));
TAVORO_ETIMS_SPEC(EtimsItemClass, kNoneAsNull, kUnknownSkipped,
                  field<&EtimsItemClass::code>("code"), field<&EtimsItemClass::name>("name"),
                  field<&EtimsItemClass::level>("level"),
                  field<&EtimsItemClass::tax_type>("taxType"));
// A none here is written as null, so the key stays in the text.
TAVORO_ETIMS_SPEC(EtimsCodes, kNoneAsNull, kUnknownSkipped,
                  field<&EtimsCodes::item_classes>("itemClasses"),
                  field<&EtimsCodes::code_lists>("codeLists"),
                  field<&EtimsCodes::fetched_at>("fetchedAt"));
// The one spec here that leaves out a member that is none; the others write null. Switching the
// mode would change which keys appear in the text.
TAVORO_ETIMS_SPEC(EtimsItemInput, kNoneLeftOut, kUnknownSkipped,
                  field<&EtimsItemInput::name>("name"),
                  field<&EtimsItemInput::item_class_code>("itemClassCode"),
                  field<&EtimsItemInput::packaging_unit>("packagingUnit"),
                  field<&EtimsItemInput::quantity_unit>("quantityUnit"),
                  field<&EtimsItemInput::tax_type>("taxType"), field<&EtimsItemInput::kind>("kind"),
                  field<&EtimsItemInput::unit_price>("unitPrice"),
                  field<&EtimsItemInput::origin>("origin"),
                  field<&EtimsItemInput::item_code>("itemCode"));
// Even with a single member this is written as an object with its key, not as a bare value.
TAVORO_ETIMS_SPEC(EtimsItemResult, kNoneAsNull, kUnknownSkipped,
                  field<&EtimsItemResult::item_code>("itemCode"));

}  // namespace tavoro::etims
