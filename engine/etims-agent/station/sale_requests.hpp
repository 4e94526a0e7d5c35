// The three texts a numbered document is stored with: the KRA sale request,
// the KRA receipt request and the receipt record the interface is answered
// with. They are written once, when the document is numbered and signed, and
// every submission posts the stored texts as they are, so the bytes KRA signs
// never depend on a later build or a later reading of the input.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "etims-agent/agent_error.hpp"
#include "etims-agent/documents/fiscal_document.hpp"
#include "etims-agent/records/ledger_records.hpp"
#include "etims-agent/records/local_records.hpp"
#include "etims-agent/records/receipt_records.hpp"
#include "etims-agent/records/sale_bodies.hpp"

namespace tavoro::etims {

inline constexpr std::size_t kMaxCustomerNameChars = 60;
inline constexpr std::size_t kMaxItemNameChars = 200;
inline constexpr std::size_t kMaxRemarkChars = 400;
inline constexpr std::size_t kMaxTradeNameChars = 20;

// What the two KRA requests are made of.
struct SaleRequestInput {
  const DeviceRow& station;  // tin, bhf_id, sdc_id, mrc_no, taxpayer_name
  DocKind kind = DocKind::Sale;
  Numbers numbers;
  std::int64_t original_invc_no = 0;  // the reversed sale's; 0 for a sale
  const DocumentInput& document;      // already checked
  // The resolved KRA item code of each line in line order; may be shorter or
  // longer than the lines.
  std::span<const std::string> item_codes;
  std::string rcpt_pbct_dt;  // the issue time as yyyyMMddHHmmss, Kenyan time
};

// The lines are priced again here, so a line or date that no longer passes
// fails with its own message.
AgentResult<TrnsSalesSaveReq> build_sale_request(const SaleRequestInput& input);
TrnsSalesRcptSaveReq build_receipt_request(const SaleRequestInput& input,
                                           std::string_view intrl_data, std::string_view rcpt_sign);

struct ReceiptRecordInput {
  std::string ref;
  DocKind kind = DocKind::Sale;
  Numbers numbers;
  const DeviceRow& station;  // sdc_id, mrc_no
  std::int64_t issued_at = 0;
  std::string rcpt_sign;
  std::string intrl_data;
  std::string qr_url;
  const DocumentTotals& totals;
};

// Stored as `queued` with no error; the stored state replaces both when read back.
EtimsReceiptDto build_receipt_record(const ReceiptRecordInput& input);

}  // namespace tavoro::etims
