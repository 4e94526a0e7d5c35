// The stock glance of the home screen: how many tracked items there are, what
// they are worth, how many are oversold, out or running low, and the most
// urgent of them. With a limit of 0 it is a cheap count of the items.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/error.hpp"
#include "core/money.hpp"
#include "db/base/books_context.hpp"
#include "db/base/method_binding.hpp"

namespace tavoro::db {

BindingTable stock_alert_bindings();

enum class StockAlertState : std::uint8_t { Oversold, Out, Low };

struct StockAlertItem {
  std::string item_id;
  std::string name;
  double on_hand = 0;
  std::optional<double> reorder_level;
  StockAlertState state = StockAlertState::Out;

  bool operator==(const StockAlertItem&) const = default;
};

struct StockAlerts {
  std::int64_t item_count = 0;
  std::int64_t oversold = 0;
  std::int64_t low = 0;
  std::int64_t out = 0;
  core::Amount value = 0;
  std::vector<StockAlertItem> items;

  bool operator==(const StockAlerts&) const = default;
};

inline constexpr std::size_t kMostStockAlerts = 100;

// Every unarchived item that tracks quantity, counted and valued, on hand at
// `location_id` (a branch) or over every location; at most `limit` alert
// items kept, oversold first (most negative first), then out, then low.
// The caller has checked the limit and the location.
core::Result<StockAlerts> build_stock_alerts(BooksContext& books,
                                             const std::optional<std::string>& location_id,
                                             std::size_t limit);

}  // namespace tavoro::db
