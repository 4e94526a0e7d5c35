// The bulk payment files of a payment run: one file per bank or M-PESA layout,
// built from the instructions frozen when the run was submitted (never from the
// books or the supplier details as they are later), and kept with the run for
// ever once produced.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/json.hpp"
#include "core/money.hpp"
#include "db/purchases/runs/payment_run_record.hpp"
#include "pack-ke/payment_layouts.hpp"

namespace tavoro::db {

struct BulkFile {
  pack_ke::BulkLayout layout;
  std::string csv;
  std::uint64_t count = 0;  // payment rows; the header is not counted
  core::Amount total = 0;
  std::vector<std::string> warnings;

  bool operator==(const BulkFile&) const = default;
};

// {layout, csv, count, total, warnings}, the layout copied whole.
core::Json serialize_bulk_file(const BulkFile& file);
// A stored file: keys it does not know are skipped; anything else that does not
// read is STORAGE_ERROR.
core::Result<BulkFile> read_bulk_file(const core::Json& value);

// How a payee knows a bill: the bill's number and the supplier's own invoice
// number, when the bill has one. Both are fixed once the bill is issued.
struct BillNumbers {
  std::string number;
  std::optional<std::string> supplier_number;
};
using BillNumbersById = std::map<std::string, BillNumbers, std::less<>>;

// The file of one layout over the frozen instructions of a run: the suppliers
// whose method belongs in the layout and who are paid some cash, in snapshot
// order, each payment's reference naming the bills it settles by `bills`.
// Refuses incomplete details, a layout with no payments, an unknown layout, a
// payment below 1 and a total beyond the safe range; a settled bill missing from
// `bills` is STORAGE_ERROR. Reads nothing from a book; `exponent` is the book
// currency's count of minor digits.
core::Result<BulkFile> build_bulk_file(std::string_view payment_date, std::string_view layout_id,
                                       std::span<const PaymentRunSupplier> suppliers,
                                       const BillNumbersById& bills, std::uint8_t exponent);

// The id a run's file of a layout is stored under: "paymentrunfile:<run>:<layout>".
std::string payment_run_file_id(std::string_view run_id, std::string_view layout_id);

}  // namespace tavoro::db
