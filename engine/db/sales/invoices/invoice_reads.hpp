// Reading invoices and their payments: listInvoices, getInvoice and
// listInvoicePayments.
#pragma once

#include "db/base/method_binding.hpp"

namespace tavoro::db {

BindingTable invoice_read_bindings();

}  // namespace tavoro::db
