// Purchases as other parts of the engine see it: money out that is a purchase,
// the open payables and the ledger's documents (stand-ins until bills land).
#pragma once

#include "db/purchases/bill_payments.hpp"
#include "db/purchases/money_purchase.hpp"
#include "db/purchases/purchase_documents.hpp"
#include "db/purchases/purchases_payables.hpp"
