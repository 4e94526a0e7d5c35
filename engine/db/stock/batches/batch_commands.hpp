// The batch methods the till and the stock screens call: the batches of an
// item or of every batch-tracked item, the pick of a quantity leaving today,
// the expiry report, the recall of a batch number, the batches an invoice took
// and the write-off of a batch.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "db/base/books_context.hpp"
#include "db/base/method_binding.hpp"

namespace tavoro::db {

BindingTable stock_batch_bindings();

// Who bought from a batch: what each invoice still holds of it after its
// returns, newest invoice first.
struct BatchRecallRow {
  std::string batch_id;
  std::string batch_no;
  std::optional<std::string> expiry_date;
  std::string item_id;
  std::string item_name;
  std::string invoice_id;
  std::string invoice_number;
  std::string date;
  std::string contact_id;
  std::string customer_name;
  std::optional<std::string> phone;
  std::optional<std::string> email;
  double quantity = 0;

  bool operator==(const BatchRecallRow&) const = default;
};

// The buyers of every batch numbered `batch_no` (matched without regard to
// ASCII case), of any item or of `item_id` alone; invoices that returned
// everything they took are left out.
core::Result<std::vector<BatchRecallRow>> batch_recall_buyers(
    BooksContext& books, std::string_view batch_no, const std::optional<std::string>& item_id);

}  // namespace tavoro::db
