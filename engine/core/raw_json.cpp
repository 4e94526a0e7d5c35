/*
 * Each holder owns its own JSON value: copies duplicate it, moves swap pointers, and equality
 * compares contents.
 */
#include "core/raw_json.hpp"

#include <utility>

#include <nlohmann/json.hpp>

namespace tavoro::core {

RawJson::RawJson() : value_(std::make_unique<Json>()) {}
RawJson::RawJson(Json value) : value_(std::make_unique<Json>(std::move(value))) {}
RawJson::RawJson(const RawJson& other) : value_(std::make_unique<Json>(*other.value_)) {}
// Swapping keeps the moved-from holder valid: it takes this side's null value.
RawJson::RawJson(RawJson&& other) noexcept : RawJson() {
  value_.swap(other.value_);
}

RawJson& RawJson::operator=(const RawJson& other) {
  // Copies into the existing value, so the pointer stays as it is.
  if (this != &other) *value_ = *other.value_;
  return *this;
}

RawJson& RawJson::operator=(RawJson&& other) noexcept {
  // The other side is left with this side's old value, not null; moving onto itself changes
  // nothing.
  value_.swap(other.value_);
  return *this;
}

RawJson::~RawJson() = default;

bool RawJson::operator==(const RawJson& other) const {
  return *value_ == *other.value_;
}

}  // namespace tavoro::core
