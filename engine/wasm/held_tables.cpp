// The readers module's held tables and books.
#include "wasm/held_tables.hpp"

namespace tavoro::wasm {

HeldTables& held_tables() {
  static HeldTables tables;
  return tables;
}

HeldBooks& held_books() {
  static HeldBooks books;
  return books;
}

}  // namespace tavoro::wasm
