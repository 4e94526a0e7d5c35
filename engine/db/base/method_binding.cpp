/*
 * Looks up a call argument by position, returning a reference to one static null past the end.
 */
#include "db/base/method_binding.hpp"

#include <nlohmann/json.hpp>

namespace tavoro::db {
namespace {

const core::Json kNull = nullptr;

}  // namespace

const core::Json& argument_at(std::span<const core::Json> args, std::size_t position) {
  return position < args.size() ? args[position] : kNull;
}

}  // namespace tavoro::db
