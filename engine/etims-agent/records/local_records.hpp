// The records the agent keeps about itself and shows on this computer: the
// device row (also handed from the master to a new till inside the pairing
// payload), the station proof of a cloud book, and the report views built from
// the store. Where these are written, a none value is written as null.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "etims-agent/records/enums.hpp"
#include "etims-agent/records/records.hpp"

namespace tavoro::etims {

// The one row of the store's table `device`, member per column in column order
// (`id` and `created_at` are not members); its JSON keys are the column names.
struct DeviceRow {
  std::string device_id;
  std::string role;
  std::string install_id;
  std::string api_base;
  std::string environment;
  std::string tin;
  std::string bhf_id;
  std::string serial;
  std::string sdc_id;
  std::string mrc_no;
  std::string dvc_id;
  std::string taxpayer_name;
  std::string branch_name;
  std::string install_date;
  std::optional<std::string> ledger_json;
  std::int64_t server_offset_ms = 0;
  std::optional<std::string> kra_version;
  std::optional<std::int64_t> last_sync_at;
  std::optional<std::string> last_error;
  bool operator==(const DeviceRow&) const = default;
};

// The reply of "cloud/proof"; unlike every other reply it refuses unknown members.
struct StationProof {
  std::string proof;
  std::int64_t expires_at = 0;
  bool operator==(const StationProof&) const = default;
};

struct StationProofRequest {
  std::string book_id;
  bool operator==(const StationProofRequest&) const = default;
};

struct EtimsZReport {
  std::string date;
  std::int64_t rpt_no = 0;
  std::string state;
  std::int64_t receipts = 0;
  std::int64_t sales_cents = 0;
  std::int64_t returns_cents = 0;
  bool operator==(const EtimsZReport&) const = default;
};

struct EtimsJournalRow {
  std::string ref;
  DocKind kind = DocKind::Sale;
  std::optional<std::string> original_ref;
  std::string cu_invoice_number;
  std::int64_t invc_no = 0;
  std::int64_t cur_rcpt_no = 0;
  std::int64_t tot_rcpt_no = 0;
  std::string receipt_date_time;
  std::int64_t amount_cents = 0;
  std::int64_t tax_cents = 0;
  std::string delivery;
  std::vector<std::string> items;
  bool operator==(const EtimsJournalRow&) const = default;
};

struct EtimsJournalPage {
  std::vector<EtimsJournalRow> rows;
  std::optional<std::int64_t> next;
  bool operator==(const EtimsJournalPage&) const = default;
};

struct ReportTotals {
  std::int64_t count = 0;
  std::int64_t amount_cents = 0;
  std::int64_t tax_cents = 0;
  bool operator==(const ReportTotals&) const = default;
};

struct ReportTaxBand {
  std::string tax_type;
  std::int64_t sales_taxable_cents = 0;
  std::int64_t sales_tax_cents = 0;
  std::int64_t returns_taxable_cents = 0;
  std::int64_t returns_tax_cents = 0;
  bool operator==(const ReportTaxBand&) const = default;
};

struct EtimsXReport {
  std::string date;
  std::string generated_at;
  std::optional<std::int64_t> z_report_no;
  std::int64_t receipts = 0;
  std::int64_t first_rcpt_no = 0;
  std::int64_t last_rcpt_no = 0;
  ReportTotals sales;
  ReportTotals returns;
  std::int64_t net_cents = 0;
  std::vector<ReportTaxBand> taxes;
  bool operator==(const EtimsXReport&) const = default;
};

struct EtimsPluRow {
  std::string item_code;
  std::string name;
  std::string tax_type;
  double sold_quantity = 0;
  std::int64_t sold_cents = 0;
  double returned_quantity = 0;
  std::int64_t returned_cents = 0;
  std::int64_t tax_cents = 0;
  bool operator==(const EtimsPluRow&) const = default;
};

struct EtimsPluReport {
  std::string date;
  std::vector<EtimsPluRow> rows;
  std::int64_t sales_cents = 0;
  std::int64_t returns_cents = 0;
  bool operator==(const EtimsPluReport&) const = default;
};

const RecordShape& record_spec(RecordTag<DeviceRow>);
const RecordShape& record_spec(RecordTag<StationProof>);
const RecordShape& record_spec(RecordTag<StationProofRequest>);
const RecordShape& record_spec(RecordTag<EtimsZReport>);
const RecordShape& record_spec(RecordTag<EtimsJournalRow>);
const RecordShape& record_spec(RecordTag<EtimsJournalPage>);
const RecordShape& record_spec(RecordTag<ReportTotals>);
const RecordShape& record_spec(RecordTag<ReportTaxBand>);
const RecordShape& record_spec(RecordTag<EtimsXReport>);
const RecordShape& record_spec(RecordTag<EtimsPluRow>);
const RecordShape& record_spec(RecordTag<EtimsPluReport>);

// The member `name` of a stored signed receipt's text when it is a string; none
// when the text is not JSON, lacks the member or holds another kind there. The
// journal falls back on none rather than failing.
std::optional<std::string> stored_receipt_text(std::string_view receipt_json,
                                               std::string_view name);

// PLU rows by net amount (sold less returned), largest first; equal nets by
// name, byte by byte; stable.
void sort_plu_rows(std::vector<EtimsPluRow>& rows);

}  // namespace tavoro::etims
