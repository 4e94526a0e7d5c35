// Whether this device may tell KRA the answer its books hold to a supplier
// invoice. With sync on, two devices may answer one invoice apart; only the
// space's order says which answer counts, and KRA must hear that one alone. So
// an answer waits while its claim is not yet ruled, and an answer this device
// holds from another device, or in place of its own that lost, is told by the
// device that gave it.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/error.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

enum class KraAnswerHold : std::uint8_t {
  None,       // tell KRA now (or there is nothing to tell)
  Waiting,    // this device's answer, its claim not yet ruled by the space
  Elsewhere,  // the answer standing was given on another device
  Stranded,   // as Elsewhere, by a device from which nothing came for the stranded time
  Reclaim,    // this device's answer, its claim so old another device may have taken it over
};

// Of an answered invoice whose KRA state is pending, with sync on; None
// otherwise. Read once the answer's write has recorded its claim.
core::Result<KraAnswerHold> kra_answer_hold(BooksContext& books, std::string_view id);

// "waiting", "elsewhere", "stranded" or "reclaim"; empty for None.
std::string_view kra_answer_hold_word(KraAnswerHold hold);

}  // namespace tavoro::db
