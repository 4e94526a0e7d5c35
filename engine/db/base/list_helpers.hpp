// Two list helpers the command groups share: the payroll runs a query's rows
// name, and the open invoices that bank matching pairs with statement lines. The
// loaders come from their own domains and are passed in, so this layer needs
// neither the store's row type nor the payroll and sales records.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/error.hpp"
#include "core/money.hpp"

namespace tavoro::db {

namespace detail {
template <class Load, class Arg>
using loaded_t = typename std::invoke_result_t<Load, Arg>::value_type;
}  // namespace detail

// The payroll runs named by the rows, in row order. read_id(row) gives the row's
// `id` column when it is text, else nothing (a row out of the schema's shape:
// STORAGE_ERROR); load_payroll_run(id) loads one run. The first failure ends
// the list with that error.
template <class Row, class ReadId, class Load>
core::Result<std::vector<detail::loaded_t<Load, const std::string&>>> payroll_run_id_field(
    std::span<const Row> rows, ReadId read_id, Load load_payroll_run) {
  std::vector<detail::loaded_t<Load, const std::string&>> runs;
  runs.reserve(rows.size());
  for (const Row& row : rows) {
    const std::optional<std::string> id = read_id(row);
    if (!id) return std::unexpected(core::storage_error());
    auto run = load_payroll_run(*id);
    if (!run) return std::unexpected(std::move(run).error());
    runs.push_back(std::move(*run));
  }
  return runs;
}

// What open_invoice_candidates needs to know of one invoice.
struct OpenInvoiceFacts {
  std::string_view status;
  core::Amount outstanding = 0;  // total less paid less credited
  std::string_view customer_id;
};

// Issued or partly paid, with something still owed.
inline bool is_open_invoice(const OpenInvoiceFacts& facts) {
  return (facts.status == "issued" || facts.status == "partially_paid") && facts.outstanding > 0;
}

template <class Invoice, class Customer>
struct InvoiceCandidate {
  Invoice invoice;
  Customer customer;
};

// The open invoices, in the given order, each with its customer; others are
// skipped. facts(invoice) describes an invoice; get_contact(id) loads a customer,
// and its first failure ends the list with that error.
template <class Invoice, class Facts, class GetContact>
core::Result<std::vector<InvoiceCandidate<Invoice, detail::loaded_t<GetContact, std::string_view>>>>
open_invoice_candidates(std::span<const Invoice> invoices, Facts facts, GetContact get_contact) {
  std::vector<InvoiceCandidate<Invoice, detail::loaded_t<GetContact, std::string_view>>> candidates;
  for (const Invoice& invoice : invoices) {
    const OpenInvoiceFacts described = facts(invoice);
    if (!is_open_invoice(described)) continue;
    auto customer = get_contact(described.customer_id);
    if (!customer) return std::unexpected(std::move(customer).error());
    candidates.push_back({invoice, std::move(*customer)});
  }
  return candidates;
}

}  // namespace tavoro::db
