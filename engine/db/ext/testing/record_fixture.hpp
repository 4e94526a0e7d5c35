// A small installed block for the record tests: numbered orders with states,
// an approval, a unique reference, an identity detail and lines, installed and
// switched on through the install history's own writers.
#pragma once

#include <nlohmann/json.hpp>
#include <string_view>

#include "db/base/write_transaction.hpp"
#include "db/ext/ext.hpp"

namespace tavoro::db::test_support {

inline constexpr std::string_view kShopBlock = R"({
  "manifest": 1, "id": "x.shop", "version": "1.0.0", "catalogue": 44,
  "name": "Shop orders", "summary": "Orders and their approval.", "place": "Sales",
  "permissions": [{"id": "x.shop.view", "label": "See orders"},
                  {"id": "x.shop.edit", "label": "Record orders"}],
  "records": [
    {"type": "x.shop.order", "label": {"one": "Order", "many": "Orders"},
     "numbering": {"prefix": "ORD"},
     "permissions": {"view": "x.shop.view", "edit": "x.shop.edit"},
     "fields": [
       {"key": "ref", "type": "text", "label": "Reference", "unique": true, "index": true},
       {"key": "amount", "type": "money", "label": "Amount", "material": true},
       {"key": "id_no", "type": "text", "label": "ID number", "class": "identity"},
       {"key": "items", "type": "lines", "label": "Items", "fields": [
         {"key": "name", "type": "text", "label": "Item", "required": true},
         {"key": "qty", "type": "quantity", "label": "Quantity", "scale": 2}]}],
     "states": {"initial": "draft", "list": ["draft", "submitted", "approved"],
       "editableIn": ["draft"],
       "transitions": [
         {"from": "draft", "action": "submit", "to": "submitted"},
         {"from": "submitted", "action": "approve", "to": "approved", "by": "approvals"},
         {"from": "submitted", "action": "reject", "to": "draft", "by": "approvals", "note": true},
         {"from": "approved", "action": "close", "to": "draft"}]},
     "approval": {"submitAction": "submit", "amountField": "amount"},
     "display": "ref"}]
})";

inline ext::Manifest shop_block() {
  auto manifest = ext::read_manifest_text(kShopBlock);
  return manifest ? *manifest : ext::Manifest{};
}

// Installs the block and switches it on, with the extensions module on.
inline core::Status install_shop_block(BooksContext& books) {
  const ext::Manifest manifest = shop_block();
  return write_transaction(books, [&manifest](BooksContext& inner) -> core::Status {
    for (std::string_view module : {"approvals", "extensions"}) {
      TAVORO_TRY(sql_execute(inner.connection,
                             "INSERT OR REPLACE INTO modules(id,enabled,changed_at) VALUES(?,1,?)",
                             {std::string(module), std::string("2024-02-10T09:00:00Z")}));
    }
    TAVORO_TRY(store_ext_version(inner, manifest));
    for (InstallAction action : {InstallAction::Installed, InstallAction::Enabled}) {
      TAVORO_TRY(insert_ext_install_event(
          inner, {.ext_id = manifest.id,
                  .version = manifest.version,
                  .action = action,
                  .decision_id = std::nullopt,
                  .detail = action == InstallAction::Installed
                                ? core::Json{{"roles", core::Json::object()}, {"signer", "maker"}}
                                : core::Json::object(),
                  .note = std::nullopt}));
    }
    return {};
  });
}

inline core::Json shop_order(std::string_view id, std::string_view ref) {
  return core::Json{
      {"id", id}, {"type", "x.shop.order"}, {"fields", {{"ref", ref}, {"amount", "1250.50"}}}};
}

}  // namespace tavoro::db::test_support
