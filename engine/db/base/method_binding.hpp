// What a domain hands the entry for each method it serves: the name and the
// body that answers it. Each domain keeps one table of these rows; the entry's
// command groups look a called name up among them in their fixed order.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "core/compact_json.hpp"
#include "core/error.hpp"
#include "core/json.hpp"

namespace tavoro::db {

struct BooksContext;

// A command body: the reply, or the engine error that ends the call. Bodies that
// serve several names read which one they were called for.
using MethodBody = core::Result<core::Json> (*)(BooksContext& books, std::string_view method,
                                                std::span<const core::Json> args);

// The same reply written straight as JSON text, byte for byte compact_json of
// the body's tree, for a read whose reply is large: a host sends it as it is,
// sparing the tree, its walks and its freeing. The dispatcher head redacts
// employee records in trees only, so a method binds one only when its replies
// can carry no employee record (say why beside the row), and only a Read: the
// text route runs no workflows. The tree body stays for callers in the engine
// (batches, the assistant, the public surface's projections).
using RawMethodBody = core::Result<core::WrittenJson> (*)(BooksContext& books,
                                                          std::string_view method,
                                                          std::span<const core::Json> args);

struct MethodBinding {
  std::string_view name;
  MethodBody body = nullptr;
  RawMethodBody raw = nullptr;
};

// The rows one file of a domain serves; a domain hands the entry the list of
// its files' tables.
using BindingTable = std::span<const MethodBinding>;

// The methods the base serves itself: the book's meta settings and the audit log.
std::span<const BindingTable> base_bindings();

// The value at a position of the argument list; a position beyond the end reads
// as JSON null.
const core::Json& argument_at(std::span<const core::Json> args, std::size_t position);

}  // namespace tavoro::db
