// The status a bill reads, worked out the same way by the bill reader and by
// the readers below the books that list bills: the stored status only while
// the bill is unposted; once posted, what the journal and the live supplier
// payments say, so a payment or its undoing never writes to the bill.
#pragma once

#include <optional>
#include <string_view>

#include "core/money.hpp"

namespace tavoro::db {

// `stored` while there is no entry; `void` when the entry no longer lives;
// else `open` (nothing paid), `partially_paid` or `paid` (paid at least the
// total).
std::string_view derived_bill_status(std::string_view stored, bool posted, bool entry_live,
                                     core::Amount paid, core::Amount total);

// Columns `paid` and `entry_live` of a bill row `b`, for readers that derive
// the status in one query.
inline constexpr std::string_view kBillPaidColumnSql =
    "(SELECT COALESCE(SUM(a.amount),0) FROM bill_payments a JOIN supplier_payments p ON "
    "p.id=a.payment_id JOIN entry_state s ON s.entry_id=p.entry_id AND s.live=1 "
    "WHERE a.bill_id=b.id) AS paid,"
    "COALESCE((SELECT s.live FROM entry_state s WHERE s.entry_id=b.entry_id),0) AS entry_live";

}  // namespace tavoro::db
