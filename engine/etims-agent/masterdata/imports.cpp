/*
 * Lists KRA's import items and carries out one decision for each. Reading maps every KRA element
 * to an EtimsImportItem, whose id ties the item to two kv keys: the first decision kept and the
 * final result. decide_kra_import answers from a stored result if there is one, else checks the
 * decision, keeps it, registers the item when approving, tells KRA and stores the result. That
 * order lets a call that failed midway be repeated with the same decision.
 */
#include "etims-agent/masterdata/imports.hpp"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "core/result.hpp"
#include "etims-agent/agent/kra_client.hpp"
#include "etims-agent/json/ordered_writer.hpp"
#include "etims-agent/masterdata/kept_answers.hpp"
#include "etims-agent/masterdata/kra_fields.hpp"
#include "etims-agent/masterdata/purchases.hpp"
#include "etims-agent/records/records.hpp"
#include "etims-agent/records/sale_bodies.hpp"

namespace tavoro::etims {
namespace {

// Both are followed by the import item's id, as in "import:2025TK01:20250301:1". Changing a prefix
// or the id's form would detach decisions already stored.
constexpr std::string_view kImportInputPrefix = "import-input:";
constexpr std::string_view kImportResultPrefix = "import:";
constexpr std::string_view kImportApproved = "3";
constexpr std::string_view kImportCancelled = "4";

// Missing and blank text both become nullopt, so the written record leaves the member out instead
// of showing "".
std::optional<std::string> import_text(const core::Json& item, std::string_view name) {
  std::string text = kra_field_text(item, name);
  if (text.empty()) return std::nullopt;
  return text;
}

// Absent and null mean no number, while a 0 from KRA stays 0: "pkg":0 is kept as 0.0 and
// "pkg":null is left out.
std::optional<double> import_number(const core::Json& item, std::string_view name) {
  const core::Json* member = kra_member(item, name);
  if (member == nullptr || member->is_null()) return std::nullopt;
  return kra_field_number(item, name);
}

// KRA spells the status member two ways; a string is taken as it is, any
// other value as its JSON text.
std::optional<std::string> import_status(const core::Json& item) {
  const core::Json* status = kra_member(item, "imptItemsttsCd");
  // Tried only when the first spelling is absent. This second one is what update_import_body
  // sends.
  if (status == nullptr) status = kra_member(item, "imptItemSttsCd");
  if (status == nullptr) return std::nullopt;
  if (status->is_string()) return status->get<std::string>();
  return status->dump();
}

EtimsImportItem import_item(const core::Json& item) {
  EtimsImportItem out;
  out.task_code = kra_field_text(item, "taskCd");
  out.declaration_date = kra_field_text(item, "dclDe");
  out.item_seq = kra_field_number(item, "itemSeq");
  // Must follow the three fields it is made from; 2025TK01, 20250301 and 2.5 give
  // "2025TK01:20250301:2.5".
  out.id = import_item_id(out.task_code, out.declaration_date, out.item_seq);
  out.hs_code = kra_field_text(item, "hsCd");
  out.name = kra_field_text(item, "itemNm");
  out.quantity = kra_field_number(item, "qty");
  out.declaration_number = import_text(item, "dclNo");
  out.origin = import_text(item, "orgnNatCd");
  out.quantity_unit = import_text(item, "qtyUnitCd");
  out.packaging_unit = import_text(item, "pkgUnitCd");
  out.supplier_name = import_text(item, "spplrNm");
  out.agent_name = import_text(item, "agntNm");
  out.invoice_currency = import_text(item, "invcFcurCd");
  out.packages = import_number(item, "pkg");
  out.invoice_amount = import_number(item, "invcFcurAmt");
  out.status = import_status(item);
  return out;
}

EtimsItemInput import_as_item(const EtimsImportDecisionAs& as) {
  EtimsItemInput input;
  input.name = as.name;
  input.item_class_code = as.item_class_code;
  input.packaging_unit = as.packaging_unit;
  input.quantity_unit = as.quantity_unit;
  input.tax_type = as.tax_type;
  input.kind = as.kind;
  // A decision without a price registers the item at 0.
  input.unit_price = as.unit_price.value_or(0);
  input.origin = as.origin;
  input.item_code = as.item_code;
  return input;
}

// Approved as the registered item of its class, or cancelled with neither.
std::string update_import_body(const EtimsImportItem& item,
                               const std::optional<EtimsImportDecisionResult>& approved_as,
                               const std::optional<std::string>& item_class_code) {
  JsonWriter out;
  out.begin_object();
  out.plain_key("taskCd");
  out.string(item.task_code);
  out.plain_key("dclDe");
  out.string(item.declaration_date);
  out.plain_key("itemSeq");
  out.number(item.item_seq);
  out.plain_key("hsCd");
  out.string(item.hs_code);
  out.plain_key("itemClsCd");
  out.string_or_null(item_class_code);
  out.plain_key("itemCd");
  // `approved_as` alone separates the two cases: with it the item code and "3" are sent, without
  // it null and "4".
  out.string_or_null(approved_as ? approved_as->item_code : std::nullopt);
  out.plain_key("imptItemSttsCd");
  out.string(approved_as ? kImportApproved : kImportCancelled);
  out.plain_key("remark");
  out.null();
  out.plain_key("modrId");
  out.string(kKraUserId);
  out.plain_key("modrNm");
  out.string(kKraUserName);
  out.end_object();
  return out.take();
}

}  // namespace

AgentResult<EtimsImportsPage> fetch_kra_imports(MasterDataContext& context) {
  JsonWriter request;
  request.begin_object();
  request.plain_key("lastReqDt");
  request.string(kKraFirstRequestDate);
  request.end_object();
  const KraEnvelope reply = TAVORO_TRY(
      kra_request_checked(context.agent, context.device, "selectImportItemList", request.text()));
  EtimsImportsPage page;
  // An answer without an itemList array is an empty page, not an error.
  if (const core::Json* items = kra_member(reply.data.value(), "itemList");
      items && items->is_array()) {
    for (const core::Json& item : *items) page.items.push_back(import_item(item));
  }
  // The time of KRA's own reply, not of the agent's clock.
  page.last_updated = kra_reply_time_text(reply.result_dt);
  return page;
}

AgentResult<EtimsImportDecisionResult> decide_kra_import(MasterDataContext& context,
                                                         const EtimsImportDecision& decision) {
  AgentStore& store = context.agent.store();
  const std::string input_key = std::string(kImportInputPrefix) + decision.item.id;
  // Gives the decision kept earlier for this item, or the one passed in when none is kept. The
  // rest works on `decided`, so a cancellation sent after a failed approval carries the approval
  // on.
  const KeptInput<EtimsImportDecision> kept = TAVORO_TRY(first_input(store, input_key, decision));
  const EtimsImportDecision& decided = kept.input;
  const std::string result_key = std::string(kImportResultPrefix) + decided.item.id;
  const auto done = TAVORO_TRY(kept_result<EtimsImportDecisionResult>(store, result_key));
  // A finished item is answered here, before any check or request, whatever the new decision says.
  if (done) return *done;

  // Checked before the decision is kept, so an approval refused for its item
  // can be made again, corrected, for the same import item.
  std::optional<EtimsItemInput> as_item;
  if (decided.accept) {
    if (!decided.as) {
      return std::unexpected(
          EtimsAgentError::invalid_input("Choose the item to accept this import as."));
    }
    as_item = import_as_item(*decided.as);
    TAVORO_TRY(check_etims_item(*as_item, context.agent.clock().now_ms()));
  }
  // Kept before the first request to KRA: if registering or updating fails, the next call finds
  // this same decision.
  TAVORO_TRY(keep_first_input(store, input_key, kept));

  EtimsImportDecisionResult result;
  result.id = decided.item.id;
  result.status = EtimsImportDecisionStatus::Cancelled;
  std::optional<std::string> item_class_code;
  if (as_item) {
    // Comes before the update because KRA's body needs the item code this returns. A failure here
    // ends the call with the import item not yet updated.
    const EtimsItemResult registered = TAVORO_TRY(register_etims_item(context, *as_item));
    result.status = EtimsImportDecisionStatus::Approved;
    result.item_code = registered.item_code;
    item_class_code = as_item->item_class_code;
  }
  const std::optional<EtimsImportDecisionResult> approved_as =
      as_item ? std::optional(result) : std::nullopt;
  TAVORO_TRY(kra_request_checked(context.agent, context.device, "updateImportItem",
                                 update_import_body(decided.item, approved_as, item_class_code)));
  // Stored only after KRA has taken the update. If this write fails, no result is on record and
  // the next call sends the update again.
  TAVORO_TRY(store.agent_kv_set(result_key, write_record_text(result)));
  return result;
}

}  // namespace tavoro::etims
