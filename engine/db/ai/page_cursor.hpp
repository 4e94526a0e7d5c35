// The cursor of every page the assistant reads. Whatever reaches the assistant
// leaves the device, and a cursor must say where the next page starts, which
// may be a value the read projection hides (a customer's name, in a list by
// name): so the parts are sealed under a key the open book keeps and never
// gives out, and the assistant holds only bytes it can neither read nor make.
// The seal names the read the cursor was given for; a cursor made up, changed,
// given before the book was opened again or carried over from another read is
// refused, never guessed at. Its text also says, in the open, which of the
// three pagers gave it, so a cursor handed to another is told where it goes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

inline constexpr std::string_view kUseTheCursor = "Use the returned cursor.";

// The pagers whose cursors the seal makes: a list read's `filter.cursor`
// (`aiFind` and the reads like it), `aiMetric`'s `filter.cursor`, and the
// page argument of `aiExecute`.
enum class CursorPlace { ListRead, Metric, Execute };

class CursorSeal {
 public:
  using Key = std::array<std::uint8_t, 32>;
  explicit CursorSeal(const Key& key);

  // The cursor text of `parts`, a JSON array of plain values, for the read
  // `read` names, of the pager `place`. Alike parts of one read give one text.
  std::string seal(CursorPlace place, std::string_view read, const core::Json& parts) const;

  // The `count` parts of a text `seal` gave for the same read; INVALID_INPUT
  // saying where it goes for a cursor of another pager, and "Use the
  // returned cursor." for any other text.
  core::Result<core::Json> open(CursorPlace place, std::string_view read, std::string_view text,
                                std::size_t count) const;

 private:
  Key cipher_key_;
  Key nonce_key_;
};

// The open book's seal, made at its first cursor from a fresh random key:
// cursors live as long as the book stays open on this device.
const CursorSeal& book_cursor_seal(BooksContext& books);

}  // namespace tavoro::db
