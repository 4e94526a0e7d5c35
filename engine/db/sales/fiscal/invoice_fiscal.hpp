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

// A SELECT * row of etims_outbox. An unknown state, signature text that does
// not read or a total beyond the safe range fails it.
core::Result<FiscalDoc> fiscal_doc_from_outbox(const RowMap& row);

core::Json serialize_fiscal_doc(const FiscalDoc& doc);

// invoiceFiscal.
BindingTable invoice_fiscal_bindings();

}  // namespace tavoro::db
