// How a bill allocation reads from a command argument, shared by the payment
// inputs and the withholding preview.
#pragma once

#include "core/arg_record.hpp"
#include "db/purchases/payments/supplier_payments.hpp"

namespace tavoro::db {

constexpr auto record_fields(core::RecordTag<BillAllocation>) {
  using R = BillAllocation;
  return core::fields(core::member<&R::bill_id, core::as_identifier>("billId"),
                      core::member<&R::amount, core::as_amount>("amount"));
}

}  // namespace tavoro::db
