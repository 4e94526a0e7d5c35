// Where each fiscal document of an invoice stands with KRA, read from the
// eTIMS outbox without exposing its format: invoiceFiscal.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/error.hpp"
#include "core/json.hpp"
#include "core/money.hpp"
#include "db/base/method_binding.hpp"
#include "db/base/store.hpp"
#include "db/tax_links/etims_outbox.hpp"

namespace tavoro::db {

struct FiscalDoc {
  std::string id;
  std::string state;  // queued, signed or failed
  std::optional<std::string> reason;
  std::optional<std::string> error_code;
  std::optional<std::string> cu_invoice_number;
  std::optional<std::string> receipt_signature;
  std::optional<std::string> internal_data;
  std::optional<std::string> qr_url;
  std::optional<std::string> receipt_counter;
  std::optional<std::string> total_receipt_counter;
  std::optional<std::string> signed_at;
  core::Amount subtotal = 0;
  core::Amount tax = 0;
  core::Amount total = 0;
};

// An outbox document as the invoice's screens show it.
FiscalDoc fiscal_doc_of(const EtimsDoc& outbox);

core::Json serialize_fiscal_doc(const FiscalDoc& doc);

// invoiceFiscal.
BindingTable invoice_fiscal_bindings();

}  // namespace tavoro::db
