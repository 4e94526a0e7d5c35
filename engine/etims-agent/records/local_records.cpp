/*
 * Ties each record struct of the header to its JSON keys and adds two stateless helpers for the
 * report views. A spec names the members in the order they are written and says what becomes of
 * none values and unknown members; records are read and written by it. Nested records, such as the
 * rows of a journal page, go through their own specs. One helper takes a text member out of a
 * stored receipt, the other puts PLU rows in report order.
 */
#include "etims-agent/records/local_records.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "etims-agent/records/record_codec.hpp"

namespace tavoro::etims {

// The four std::optional members may be missing from the text, which reads the same as null. A
// plain member such as server_offset_ms must be there: its C++ default of 0 does not stand in for
// it.
TAVORO_ETIMS_SPEC(
    DeviceRow, kNoneAsNull, kUnknownSkipped, field<&DeviceRow::device_id>("device_id"),
    field<&DeviceRow::role>("role"), field<&DeviceRow::install_id>("install_id"),
    field<&DeviceRow::api_base>("api_base"), field<&DeviceRow::environment>("environment"),
    field<&DeviceRow::tin>("tin"), field<&DeviceRow::bhf_id>("bhf_id"),
    field<&DeviceRow::serial>("serial"), field<&DeviceRow::sdc_id>("sdc_id"),
    field<&DeviceRow::mrc_no>("mrc_no"), field<&DeviceRow::dvc_id>("dvc_id"),
    field<&DeviceRow::taxpayer_name>("taxpayer_name"),
    field<&DeviceRow::branch_name>("branch_name"), field<&DeviceRow::install_date>("install_date"),
    field<&DeviceRow::ledger_json>("ledger_json"),
    field<&DeviceRow::server_offset_ms>("server_offset_ms"),
    field<&DeviceRow::kra_version>("kra_version"), field<&DeviceRow::last_sync_at>("last_sync_at"),
    field<&DeviceRow::last_error>("last_error"));
// kUnknownRefused turns down a reply with a key outside these two, even when its value is null, so
// a member added by the sender stops the reply from being read until it is listed here.
TAVORO_ETIMS_SPEC(StationProof, kNoneAsNull, kUnknownRefused, field<&StationProof::proof>("proof"),
                  field<&StationProof::expires_at>("expiresAt"));
TAVORO_ETIMS_SPEC(StationProofRequest, kNoneAsNull, kUnknownSkipped,
                  field<&StationProofRequest::book_id>("bookId"));
TAVORO_ETIMS_SPEC(EtimsZReport, kNoneAsNull, kUnknownSkipped, field<&EtimsZReport::date>("date"),
                  field<&EtimsZReport::rpt_no>("rptNo"), field<&EtimsZReport::state>("state"),
                  field<&EtimsZReport::receipts>("receipts"),
                  field<&EtimsZReport::sales_cents>("salesCents"),
                  field<&EtimsZReport::returns_cents>("returnsCents"));
// original_ref is the one member here that can come out as null. cu_invoice_number is a plain
// string, so a row without a number carries "" under its key.
TAVORO_ETIMS_SPEC(EtimsJournalRow, kNoneAsNull, kUnknownSkipped,
                  field<&EtimsJournalRow::ref>("ref"), field<&EtimsJournalRow::kind>("kind"),
                  field<&EtimsJournalRow::original_ref>("originalRef"),
                  field<&EtimsJournalRow::cu_invoice_number>("cuInvoiceNumber"),
                  field<&EtimsJournalRow::invc_no>("invcNo"),
                  field<&EtimsJournalRow::cur_rcpt_no>("curRcptNo"),
                  field<&EtimsJournalRow::tot_rcpt_no>("totRcptNo"),
                  field<&EtimsJournalRow::receipt_date_time>("receiptDateTime"),
                  field<&EtimsJournalRow::amount_cents>("amountCents"),
                  field<&EtimsJournalRow::tax_cents>("taxCents"),
                  field<&EtimsJournalRow::delivery>("delivery"),
                  field<&EtimsJournalRow::items>("items"));
TAVORO_ETIMS_SPEC(EtimsJournalPage, kNoneAsNull, kUnknownSkipped,
                  field<&EtimsJournalPage::rows>("rows"), field<&EtimsJournalPage::next>("next"));
TAVORO_ETIMS_SPEC(ReportTotals, kNoneAsNull, kUnknownSkipped, field<&ReportTotals::count>("count"),
                  field<&ReportTotals::amount_cents>("amountCents"),
                  field<&ReportTotals::tax_cents>("taxCents"));
TAVORO_ETIMS_SPEC(ReportTaxBand, kNoneAsNull, kUnknownSkipped,
                  field<&ReportTaxBand::tax_type>("taxType"),
                  field<&ReportTaxBand::sales_taxable_cents>("salesTaxableCents"),
                  field<&ReportTaxBand::sales_tax_cents>("salesTaxCents"),
                  field<&ReportTaxBand::returns_taxable_cents>("returnsTaxableCents"),
                  field<&ReportTaxBand::returns_tax_cents>("returnsTaxCents"));
// The keys inside sales, returns and taxes come from the specs of ReportTotals and ReportTaxBand.
// z_report_no is written as null when there is none, while first_rcpt_no and last_rcpt_no are
// plain integers and show 0 if never set.
TAVORO_ETIMS_SPEC(EtimsXReport, kNoneAsNull, kUnknownSkipped, field<&EtimsXReport::date>("date"),
                  field<&EtimsXReport::generated_at>("generatedAt"),
                  field<&EtimsXReport::z_report_no>("zReportNo"),
                  field<&EtimsXReport::receipts>("receipts"),
                  field<&EtimsXReport::first_rcpt_no>("firstRcptNo"),
                  field<&EtimsXReport::last_rcpt_no>("lastRcptNo"),
                  field<&EtimsXReport::sales>("sales"), field<&EtimsXReport::returns>("returns"),
                  field<&EtimsXReport::net_cents>("netCents"),
                  field<&EtimsXReport::taxes>("taxes"));
TAVORO_ETIMS_SPEC(EtimsPluRow, kNoneAsNull, kUnknownSkipped,
                  field<&EtimsPluRow::item_code>("itemCode"), field<&EtimsPluRow::name>("name"),
                  field<&EtimsPluRow::tax_type>("taxType"),
                  field<&EtimsPluRow::sold_quantity>("soldQuantity"),
                  field<&EtimsPluRow::sold_cents>("soldCents"),
                  field<&EtimsPluRow::returned_quantity>("returnedQuantity"),
                  field<&EtimsPluRow::returned_cents>("returnedCents"),
                  field<&EtimsPluRow::tax_cents>("taxCents"));
TAVORO_ETIMS_SPEC(EtimsPluReport, kNoneAsNull, kUnknownSkipped,
                  field<&EtimsPluReport::date>("date"), field<&EtimsPluReport::rows>("rows"),
                  field<&EtimsPluReport::sales_cents>("salesCents"),
                  field<&EtimsPluReport::returns_cents>("returnsCents"));

std::optional<std::string> stored_receipt_text(std::string_view receipt_json,
                                               std::string_view name) {
  const core::Json stored = core::parse_json(receipt_json);
  if (!stored.is_object()) return std::nullopt;
  const auto member = stored.find(std::string(name));
  // An absent member, a null and a number give the same answer, none. The is_string test has to
  // come before get<std::string>, which throws on another kind.
  if (member == stored.end() || !member->is_string()) return std::nullopt;
  return member->get<std::string>();
}

void sort_plu_rows(std::vector<EtimsPluRow>& rows) {
  std::stable_sort(rows.begin(), rows.end(), [](const EtimsPluRow& a, const EtimsPluRow& b) {
    // Net falls below zero when more was returned than sold: 50 sold and 300 returned give -250,
    // which puts the row after one with a net of 100. Quantities and tax play no part.
    const std::int64_t net_a = a.sold_cents - a.returned_cents;
    const std::int64_t net_b = b.sold_cents - b.returned_cents;
    if (net_a != net_b) return net_a > net_b;
    // The comparison has to stay a strict less-than; with <= two equal rows would each come before
    // the other, which std::stable_sort does not allow.
    return a.name < b.name;
  });
}

}  // namespace tavoro::etims
