// The methods the till's operations serve, one table per family. Staff PINs and
// the till's cashier are the till's people's (db/pos).
#include "db/pos_ops/checkout/till_sales.hpp"
#include "db/pos_ops/close/close_commands.hpp"
#include "db/pos_ops/pos_ops.hpp"
#include "db/pos_ops/report/report_commands.hpp"
#include "db/pos_ops/sessions/session_commands.hpp"

namespace tavoro::db {

std::span<const BindingTable> pos_ops_bindings() {
  static const BindingTable kTables[] = {
      // Sessions: open, the till's open one, the list.
      till_session_bindings(),
      // The session report.
      session_report_bindings(),
      // The close with the cash counted.
      session_close_bindings(),
      // Checkout, one sale and the sales list.
      till_checkout_bindings(),
      // Held sales.
      held_sale_bindings(),
      // The return preview, returns and the settling of a refused fiscal one.
      till_return_bindings(),
      // The one-call sale of API keys and workflows.
      sales_checkout_bindings(),
  };
  return kTables;
}

}  // namespace tavoro::db
