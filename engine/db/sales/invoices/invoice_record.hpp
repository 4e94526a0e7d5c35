// The sales invoice as the engine keeps and answers it: its lines with their
// stored form and checks, the Invoice record read from a row (with what is
// still owed and whether it is overdue on a day), and its payments.
#pragma once

#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/arg_record.hpp"
#include "core/dims.hpp"
#include "core/error.hpp"
#include "core/json.hpp"
#include "core/money.hpp"
#include "core/sale_line.hpp"
#include "core/vat_amount.hpp"
#include "db/base/books_context.hpp"
#include "db/base/store.hpp"
#include "db/tax_links/etims_signed.hpp"

namespace tavoro::db {

inline constexpr std::string_view kInvoiceNotFound = "Invoice not found";
inline constexpr std::size_t kMostInvoiceLines = 1'000;

enum class InvoiceStatus : std::uint8_t { Draft, Issued, PartiallyPaid, Paid, Void };
inline constexpr std::array<std::string_view, 5> kInvoiceStatusWords{
    "draft", "issued", "partially_paid", "paid", "void"};

std::string_view invoice_status_word(InvoiceStatus status);

struct InvoiceLineInput {
  core::Dims dims;
  std::optional<std::string> item_id;
  std::optional<std::string> unit;
  std::optional<std::string> stock_override_note;
  std::optional<core::Amount> stock_unit_cost;
  std::optional<bool> confirm_oversell;
  std::string description;
  double quantity = 0;
  core::Amount unit_price = 0;
  std::int32_t tax_rate_bps = 0;
  std::optional<core::TaxClass> tax_class;
  std::optional<bool> price_includes_vat;
  std::optional<core::Amount> discount;
  std::optional<std::string> batch_id;
  std::optional<std::string> batch_note;

  bool operator==(const InvoiceLineInput&) const = default;
};

// A sales argument record read from an object, or from an array of every
// field's value in order (null for an optional one without value): a shorter
// or longer array does not read. No input check: for values already checked.
template <class Record>
core::Result<Record> read_whole_record(const core::Json& value) {
  static constexpr auto kRecord = record_fields(core::RecordTag<Record>{});
  if (value.is_array() && value.size() != kRecord.fields.size()) {
    return std::unexpected(core::fields_error());
  }
  return core::read_record<Record>(value);
}

// One line read from JSON (an object, or an array of all 15 values): unknown
// keys, and keys of the wrong kind, refused.
core::Result<InvoiceLineInput> as_invoice_line(const core::Json& value);
// A stored lines_json; anything that does not read back is a storage error.
core::Result<std::vector<InvoiceLineInput>> read_invoice_lines(std::string_view text);

// A list of lines as an argument of its own (the lines of a repeating invoice,
// say): the input check, then an array of lines; an empty array reads, the
// line check counts them.
core::Result<std::vector<InvoiceLineInput>> read_invoice_line_inputs(const core::Json& argument);

// The stored form: dims always, then the optional stock keys, then description,
// quantity (its shortest decimal text; null when not finite), unitPrice and
// taxRateBps, then the optional pricing and batch keys.
core::Json invoice_line_json(const InvoiceLineInput& line);
core::Json invoice_lines_json(std::span<const InvoiceLineInput> lines);

// The line's pricing and class, as pricing and the VAT analysis take them.
core::ClassedSaleLine classed_sale_line(const InvoiceLineInput& line);

// Standard and reduced need a rate of 1 to 10,000; the VAT-free classes 0. Bills
// check their lines' classes by the same rule.
using core::check_vat_class_rate;

using DocumentTotals = core::SaleTotals;

// Every rule a set of invoice lines meets before it is stored, in order, and
// the document's totals.
core::Result<DocumentTotals> check_invoice_lines(std::span<const InvoiceLineInput> lines);

struct Invoice {
  core::Dims dims;
  std::string id;
  std::string number;
  std::string contact_id;
  std::string customer_name;
  std::string issue_date;
  std::string due_date;
  InvoiceStatus status = InvoiceStatus::Draft;
  std::vector<InvoiceLineInput> lines;
  core::Amount subtotal = 0;
  core::Amount tax = 0;
  core::Amount total = 0;
  core::Amount amount_paid = 0;
  core::Amount credited = 0;
  core::Amount outstanding = 0;  // derived
  bool overdue = false;          // derived against a day
  std::optional<std::string> entry_id;
  std::optional<std::string> void_reason;
  std::optional<std::string> issued_at;
  std::optional<std::string> notes;
  std::optional<EtimsSigned> etims;
  std::optional<std::string> recurring_id;
  std::optional<std::string> external_ref;
  std::optional<std::string> sales_rep_id;
};

// A SELECT * row of invoices; outstanding and overdue judged on `today`.
core::Result<Invoice> read_invoice_row(const RowMap& row, std::string_view today);

// The invoice as its row reads once a payment has set what is paid and the
// status: what is owed follows, and one no longer open is not overdue. An open
// one keeps the overdue judged when it was read.
void set_invoice_paid(Invoice& invoice, core::Amount amount_paid, InvoiceStatus status);

core::Json serialize_invoice(const Invoice& invoice);

// By id, with today defaulting to the books' today; no branch scope applies.
core::Result<std::optional<Invoice>> find_invoice(BooksContext& books, std::string_view id,
                                                  std::optional<std::string_view> today = {});
// As find_invoice; a missing one is INVALID_INPUT kInvoiceNotFound.
core::Result<Invoice> get_invoice(BooksContext& books, std::string_view id,
                                  std::optional<std::string_view> today = {});

struct InvoicePayment {
  std::string id;
  std::string invoice_id;
  std::string entry_id;
  core::Amount amount = 0;
  std::string date;
  std::string money_account_id;
  std::optional<std::string> reference;
  std::optional<std::string> reversal_entry_id;
};

core::Result<InvoicePayment> read_invoice_payment_row(const RowMap& row);
core::Json serialize_invoice_payment(const InvoicePayment& payment);

}  // namespace tavoro::db
