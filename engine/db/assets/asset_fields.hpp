// The member lists of the register's records, for the argument readers and
// for reading stored records back (an asset's stored text holds its input and
// its class copy, so both files read the same lists).
#pragma once

#include "core/arg_record.hpp"
#include "db/assets/assets.hpp"

namespace tavoro::core {

// Maps the JSON names of an asset class, an asset's input and a registered asset to struct
// members, each with the converter for its value. The RecordTag parameter alone picks the
// overload. The asset's list nests the other two through as_record, so renaming a member in either
// also changes how stored assets read.
constexpr auto record_fields(RecordTag<db::AssetClass>) {
  using C = db::AssetClass;
  // The order matters as well as the names, since a class may arrive as an array of its ten
  // values: the third is the method, matched against kDepreciationMethodWords, so
  // "reducing_balance" gives ReducingBalance.
  return list_fields(
      member<&C::id, as_text>("id"), member<&C::name, as_text>("name"),
      member<&C::method, as_word<db::DepreciationMethod, db::kDepreciationMethodWords>>("method"),
      member<&C::life_months, as_int<std::uint32_t>>("lifeMonths"),
      member<&C::annual_rate_bps, as_int<std::uint32_t>>("annualRateBps"),
      member<&C::residual_bps, as_int<std::uint32_t>>("residualBps"),
      member<&C::cost_account, as_text>("costAccount"),
      member<&C::accumulated_account, as_text>("accumulatedAccount"),
      member<&C::expense_account, as_text>("expenseAccount"),
      member<&C::gain_loss_account, as_text>("gainLossAccount"));
}

constexpr auto record_fields(RecordTag<db::AssetInput>) {
  using I = db::AssetInput;
  // openingDepreciation and opening are plain members, not std::optional, so Presence::Optional is
  // what marks them as ones that may be left out; their struct defaults are 0 and false. The
  // equally plain cost carries no such mark.
  return list_fields(
      member<&I::tag, as_text>("tag"), member<&I::name, as_text>("name"),
      member<&I::class_id, as_text>("classId"), member<&I::branch, as_text>("branch"),
      member<&I::custodian_employee, as_text>("custodianEmployee"),
      member<&I::acquisition_date, as_date>("acquisitionDate"), member<&I::cost, as_amount>("cost"),
      member<&I::residual, as_amount>("residual"),
      member<&I::opening_depreciation, as_amount>("openingDepreciation", Presence::Optional),
      member<&I::depreciated_to, as_date>("depreciatedTo"), member<&I::serial, as_text>("serial"),
      member<&I::notes, as_text>("notes"),
      member<&I::opening, as_bool>("opening", Presence::Optional),
      member<&I::funding_account, as_text>("fundingAccount"),
      member<&I::bill_line_reference, as_text>("billLineReference"));
}

constexpr auto record_fields(RecordTag<db::Asset>) {
  using A = db::Asset;
  // tag and residual also occur inside input, where both are std::optional; at this level they are
  // plain values.
  return fields(member<&A::id, as_text>("id"), member<&A::tag, as_text>("tag"),
                member<&A::input, as_record<db::AssetInput>>("input"),
                member<&A::policy, as_record<db::AssetClass>>("policy"),
                member<&A::residual, as_amount>("residual"),
                member<&A::posting_date, as_date>("postingDate"));
}

}  // namespace tavoro::core
