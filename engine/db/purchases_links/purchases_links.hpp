// Purchases as other parts of the engine see it: the open payables (a
// stand-in until supplier payments land) and the ledger's documents. Money out
// that is a purchase is the purchases domain's own: it serves recordMoney.
#pragma once

#include "db/purchases_links/purchase_documents.hpp"
#include "db/purchases_links/purchases_payables.hpp"
