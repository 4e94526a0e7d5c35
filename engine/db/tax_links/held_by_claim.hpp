// Which device acts on a fiscal record towards KRA (sends a document, tells an
// answer), read from the claims on it: the last claim that did not lose says
// which device that is, so a device that took a record over holds it once its
// claim stands, and the others read it as held elsewhere. A device may take a
// record over once nothing has come from its holder for the stranded time, and
// claims again one of its own whose claim has grown old, so that it never acts
// on what another device took over while it was away.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/error.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

inline constexpr std::int64_t kEtimsStrandedAfterMs = std::int64_t{14} * 24 * 60 * 60 * 1000;
// Half the stranded time, so that clocks some days apart cannot let a device
// act on what another took over.
inline constexpr std::int64_t kEtimsReclaimAfterMs = kEtimsStrandedAfterMs / 2;

enum class ClaimHold : std::uint8_t {
  None,       // no claim on it
  Own,        // this device's claim stands: it acts
  Waiting,    // this device's claim, not yet ruled by the space
  Reclaim,    // this device's claim, older than kEtimsReclaimAfterMs
  Elsewhere,  // another device's claim stands
  Stranded,   // another device's, from which nothing came for kEtimsStrandedAfterMs
};

// How the last claim on `key` that did not lose holds the record on this
// device, whose node is `node`. Claims made while sync was off carry no node and
// are this device's unless another device's stamp brought them here.
core::Result<ClaimHold> claim_hold(BooksContext& books, std::string_view key,
                                   const std::string& node);

// The node whose stamp the insert of `table`'s row keyed `id` carries.
core::Result<std::optional<std::string>> inserting_node(BooksContext& books, std::string_view table,
                                                        std::string_view id);

// Whether nothing this device holds came from the node within the stranded time.
core::Result<bool> node_unseen(BooksContext& books, const std::string& node);

}  // namespace tavoro::db
