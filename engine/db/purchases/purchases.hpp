// Purchases as other parts of the engine see it: money out that is a purchase
// and the open payables (stand-ins until bills land).
#pragma once

#include "db/purchases/money_purchase.hpp"
#include "db/purchases/purchases_payables.hpp"
