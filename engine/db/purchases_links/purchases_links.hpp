// Purchases as other parts of the engine see it: money out that is a purchase,
// the open payables and the ledger's documents (the first two stand-ins until supplier payments
// land).
#pragma once

#include "db/purchases_links/money_purchase.hpp"
#include "db/purchases_links/purchase_documents.hpp"
#include "db/purchases_links/purchases_payables.hpp"
