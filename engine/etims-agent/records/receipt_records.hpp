// The signed receipt of a fiscal document, as the agent answers it, keeps it in
// `receipt_json` and archives it: its numbers, the device's identifiers, the
// receipt time, signature, internal data, QR link, tax summary by band and
// where the document stands on its way to KRA.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "etims-agent/records/enums.hpp"
#include "etims-agent/records/records.hpp"

namespace tavoro::etims {

struct TaxSummaryItem {
  EtimsTaxType tax_type = EtimsTaxType::A;
  std::int64_t taxable = 0;  // cents
  std::int64_t tax = 0;      // cents
  bool operator==(const TaxSummaryItem&) const = default;
};

struct EtimsReceiptDto {
  std::string ref;
  DocKind kind = DocKind::Sale;
  std::int64_t invc_no = 0;
  std::int64_t cur_rcpt_no = 0;
  std::int64_t tot_rcpt_no = 0;
  std::string sdc_id;
  std::string mrc_no;
  std::string cu_invoice_number;
  std::string receipt_date_time;
  std::string rcpt_sign;
  std::string intrl_data;
  std::string qr_url;
  std::vector<TaxSummaryItem> tax_summary;
  std::string delivery;              // "queued", "sent" or "rejected"
  std::optional<std::string> error;  // written as null when none
  bool operator==(const EtimsReceiptDto&) const = default;
};

const RecordShape& record_spec(RecordTag<TaxSummaryItem>);
const RecordShape& record_spec(RecordTag<EtimsReceiptDto>);

// "<sdcId>/<curRcptNo>", the number in decimal without leading zeros.
std::string cu_invoice_number(std::string_view sdc_id, std::int64_t cur_rcpt_no);

}  // namespace tavoro::etims
