// A small installed block for the record tests: numbered orders with states,
// an approval, a unique reference, an identity detail and lines, installed and
// switched on through the install history's own writers.
#pragma once

#include <nlohmann/json.hpp>
#include <string_view>

#include "db/base/write_transaction.hpp"
#include "db/ext/ext.hpp"

namespace tavoro::db::test_support {

// An order goes from draft through submitted and approved to closed. Approve and reject are taken
// by approvals, while submit and close name no other taker. Reject leads back to draft, the one
// state where details can be edited, and it carries a note, by which the check of synced steps
// knows to look for a rejected decision instead of an approved one. The reference is both the
// unique value and the display text, and the amount is what the approval looks at. Tests rely on
// these names and states, so a change here reaches them.
inline constexpr std::string_view kShopBlock = R"({
  "manifest": 1, "id": "x.shop", "version": "1.0.0", "catalogue": 44,
  "name": "Shop orders", "summary": "Orders and their approval.", "place": "Sales",
  "permissions": [{"id": "x.shop.view", "label": "See orders"},
                  {"id": "x.shop.edit", "label": "Record orders"}],
  "roleDefaults": {"Owner": ["*"]},
  "records": [
    {"type": "x.shop.order", "label": {"one": "Order", "many": "Orders"},
     "numbering": {"prefix": "ORD"},
     "permissions": {"view": "x.shop.view", "edit": "x.shop.edit"},
     "fields": [
       {"key": "ref", "type": "text", "label": "Reference", "unique": true, "index": true,
        "class": "general"},
       {"key": "amount", "type": "money", "label": "Amount", "material": true,
        "class": "general"},
       {"key": "id_no", "type": "text", "label": "ID number", "class": "identity",
        "purpose": "To know who placed the order."},
       {"key": "items", "type": "lines", "label": "Items", "class": "general", "fields": [
         {"key": "name", "type": "text", "label": "Item", "required": true, "class": "general"},
         {"key": "qty", "type": "quantity", "label": "Quantity", "scale": 2,
          "class": "general"}]}],
     "states": {"initial": "draft", "list": ["draft", "submitted", "approved", "closed"],
       "terminal": ["closed"], "editableIn": ["draft"],
       "transitions": [
         {"from": "draft", "action": "submit", "to": "submitted"},
         {"from": "submitted", "action": "approve", "to": "approved", "by": "approvals"},
         {"from": "submitted", "action": "reject", "to": "draft", "by": "approvals", "note": true},
         {"from": "approved", "action": "close", "to": "closed"}]},
     "approval": {"submitAction": "submit", "amountField": "amount"},
     "dims": {"branch": "none", "department": "none", "project": "none"},
     "retention": "P7Y",
     "display": "ref"}]
})";

// Text that doesn't read gives an empty manifest and no error here, so a mistake in the block's
// JSON surfaces only in whatever uses the manifest next.
inline ext::Manifest shop_block() {
  auto manifest = ext::read_manifest_text(kShopBlock);
  return manifest ? *manifest : ext::Manifest{};
}

// Installs the block and switches it on with the owner's OK of its
// activation, which another device asks to see before it takes the block as
// switched on; the approvals and extensions modules on.
inline core::Status install_activated_block(BooksContext& books, const ext::Manifest& manifest) {
  // All the rows are written inside one write transaction, and the first step that fails ends it
  // with that error.
  return write_transaction(books, [&manifest](BooksContext& inner) -> core::Status {
    for (std::string_view module : {"approvals", "extensions"}) {
      // Replacing lets this run on books that already have a row for either module.
      TAVORO_TRY(sql_execute(inner.connection,
                             "INSERT OR REPLACE INTO modules(id,enabled,changed_at) VALUES(?,1,?)",
                             {std::string(module), std::string("2024-02-10T09:00:00Z")}));
    }
    // The activation's submission, decided since, which its decision names: a
    // decision without one is taken on no other device.
    TAVORO_TRY(sql_execute(
        inner.connection,
        "INSERT INTO approval_submissions(id,doc_kind,doc_id,submission_id,policy_json,"
        "fingerprint,requester_id,withdrawn,submitted_at) VALUES(?,'extension_activation',?,"
        "'activation-s1',?,'activation-f1','device-owner',1,'2024-02-10T09:00:00Z')",
        {"approval|extension_activation|" + manifest.id, manifest.id,
         std::string(R"({"id":"activation-p1","docKind":"extension_activation","minAmount":0,)"
                     R"("branchId":null,"steps":[{"kind":"role","id":"Owner"}],)"
                     R"("allowSelf":true,"active":true})")}));
    // The approval must name the same kind, document and submission as the row above, since
    // 'activation-s1' is what ties the two together. Its own id, 'activation-1', is the decision
    // the Enabled event names below.
    TAVORO_TRY(sql_execute(inner.connection,
                           "INSERT INTO approvals(id,doc_kind,doc_id,submission_id,step,status,"
                           "actor_id,actor_name,at,claim_id) VALUES('activation-1',"
                           "'extension_activation',?,'activation-s1',1,'approved',"
                           "'device-owner','Owner','2024-02-10T09:00:00Z','activation-c1')",
                           {manifest.id}));
    // The version is stored before the events that refer to it by id and version.
    TAVORO_TRY(store_ext_version(inner, manifest));
    // Installed comes before Enabled, the order in which a block's history runs. Only Enabled
    // carries the decision, because it is the activation that was approved, and only Installed
    // records the roles and the signer.
    for (InstallAction action : {InstallAction::Installed, InstallAction::Enabled}) {
      TAVORO_TRY(insert_ext_install_event(
          inner, {.ext_id = manifest.id,
                  .version = manifest.version,
                  .action = action,
                  .decision_id = action == InstallAction::Enabled
                                     ? std::optional<std::string>("activation-1")
                                     : std::nullopt,
                  .detail = action == InstallAction::Installed
                                ? core::Json{{"roles", core::Json::object()}, {"signer", "maker"}}
                                : core::Json::object(),
                  .note = std::nullopt}));
    }
    return {};
  });
}

// The usual entry for record tests. Use install_activated_block directly for a test that needs a
// changed manifest.
inline core::Status install_shop_block(BooksContext& books) {
  return install_activated_block(books, shop_block());
}

// The smallest useful order: the ID number and items are left out, as neither is required. The
// amount is text, "1250.50", so no floating-point rounding touches it. The reference is unique in
// the block, so give each order its own unless the test is about a clash.
inline core::Json shop_order(std::string_view id, std::string_view ref) {
  return core::Json{
      {"id", id}, {"type", "x.shop.order"}, {"fields", {{"ref", ref}, {"amount", "1250.50"}}}};
}

}  // namespace tavoro::db::test_support
