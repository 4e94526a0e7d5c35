// The statements of the queue waiting for KRA and of the leased block: which
// documents and Z reports are due, what one send changed on them, and the
// block's settlement. Each write is its own immediate transaction, or part of
// one the caller holds, and no transaction is ever held across a KRA or cloud
// ledger call.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "etims-agent/agent_error.hpp"
#include "etims-agent/records/ledger_records.hpp"
#include "etims-agent/store/agent_store.hpp"

namespace tavoro::etims {

// Queued documents whose next attempt is due at `now`, by invoice number.
AgentResult<std::vector<DocRow>> due_docs(AgentStore& store, std::int64_t now);
// Queued Z reports whose next attempt is due at `now`, by day.
AgentResult<std::vector<ZReportRow>> due_zreports(AgentStore& store, std::int64_t now);

// The document's state and error, with no next attempt booked.
AgentStatus set_doc_state(AgentStore& store, std::string_view ref, std::string_view state,
                          const std::optional<std::string>& error);
AgentStatus set_sale_sent(AgentStore& store, std::string_view ref, bool sent);
// One more failed attempt, due again at `next_attempt_at`.
AgentStatus book_doc_attempt(AgentStore& store, std::string_view ref, std::int64_t next_attempt_at,
                             std::string_view error);

// The same three writes on a connection already inside a write, so that one
// send's whole booking commits at once.
AgentStatus set_doc_state(AgentConnection& connection, std::string_view ref, std::string_view state,
                          const std::optional<std::string>& error);
AgentStatus set_sale_sent(AgentConnection& connection, std::string_view ref, bool sent);
AgentStatus book_doc_attempt(AgentConnection& connection, std::string_view ref,
                             std::int64_t next_attempt_at, std::string_view error);
// The attempt just booked was answered by KRA, so it counts toward giving up.
AgentStatus book_doc_refusal(AgentConnection& connection, std::string_view ref);

AgentStatus book_zreport_attempt(AgentStore& store, std::string_view date,
                                 std::int64_t next_attempt_at, std::string_view error);

// The block's documents the ledger has not yet taken, by invoice number.
AgentResult<std::vector<DocRow>> docs_of_block(AgentStore& store, std::string_view block_id);
// The block's documents marked settled and the block gone, together.
AgentStatus settle_block(AgentStore& store, std::string_view block_id);
// The new block in place of any other, nothing of it used yet.
AgentStatus store_number_block(AgentStore& store, const NumberBlock& block, std::int64_t now);

}  // namespace tavoro::etims
