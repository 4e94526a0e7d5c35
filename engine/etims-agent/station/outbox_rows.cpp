/*
 * Runs the SQL that takes stored documents, Z reports and the leased block through their delivery.
 * The due reads select queued rows; the outcome is written back as a state, a sent flag or a
 * booked attempt, and state and retry time decide whether the next read returns the row again.
 * Overloads taking a connection join the caller's transaction, so several changes can commit
 * together; those taking the store open a write of their own.
 */
#include "etims-agent/station/outbox_rows.hpp"

#include <array>

#include "core/result.hpp"
#include "etims-agent/records/records.hpp"

namespace tavoro::etims {
namespace {

// An absent text is bound as a default SqlValue, not as an empty string, so clearing an error
// differs from storing an empty one.
SqlValue optional_text(const std::optional<std::string>& text) {
  return text ? SqlValue(*text) : SqlValue();
}

// Decodes inside the read and stops at the first row that does not read, so the caller gets either
// the full list or the error, not a partial list.
template <class Row>
AgentResult<std::vector<Row>> rows_of(AgentStore& store, std::string_view sql,
                                      std::span<const SqlValue> params,
                                      AgentResult<Row> (*read)(const SqlRow&)) {
  std::vector<Row> rows;
  TAVORO_TRY(store.read([&](AgentConnection& connection) -> AgentStatus {
    auto found = TAVORO_TRY(connection.query(sql, params));
    rows.reserve(found.size());
    for (const SqlRow& row : found) {
      auto one = TAVORO_TRY(read(row));
      rows.push_back(std::move(one));
    }
    return {};
  }));
  return rows;
}

AgentStatus execute_one(AgentStore& store, std::string_view sql, std::span<const SqlValue> params) {
  return store.write([&](AgentConnection& connection) { return connection.execute(sql, params); });
}

}  // namespace

// A row is due from its very time on: with now = 1000, NULL and 1000 are taken and 1001 waits.
// Invoice order puts 103 before 104 whatever their retry times.
AgentResult<std::vector<DocRow>> due_docs(AgentStore& store, std::int64_t now) {
  const std::array<SqlValue, 1> params{now};
  return rows_of<DocRow>(store,
                         "SELECT * FROM docs WHERE state = 'queued' AND (next_attempt_at IS NULL "
                         "OR next_attempt_at <= ?1) ORDER BY invc_no",
                         params, &read_doc_row);
}

AgentResult<std::vector<ZReportRow>> due_zreports(AgentStore& store, std::int64_t now) {
  const std::array<SqlValue, 1> params{now};
  return rows_of<ZReportRow>(store,
                             "SELECT * FROM zreports WHERE state = 'queued' AND (next_attempt_at "
                             "IS NULL OR next_attempt_at <= ?1) ORDER BY date",
                             params, &read_zreport_row);
}

// Clears the retry time, so a document put back to `queued` is due at once instead of waiting out
// an old delay. An absent `error` wipes the previous one; the attempts count stays.
AgentStatus set_doc_state(AgentConnection& connection, std::string_view ref, std::string_view state,
                          const std::optional<std::string>& error) {
  const std::array<SqlValue, 3> params{std::string(ref), std::string(state), optional_text(error)};
  return connection.execute(
      "UPDATE docs SET state = ?2, error = ?3, next_attempt_at = NULL WHERE ref = ?1", params);
}

AgentStatus set_sale_sent(AgentConnection& connection, std::string_view ref, bool sent) {
  const std::array<SqlValue, 1> params{std::string(ref)};
  return connection.execute(sent ? "UPDATE docs SET sale_sent = 1 WHERE ref = ?1"
                                 : "UPDATE docs SET sale_sent = 0 WHERE ref = ?1",
                            params);
}

// Leaves the state alone: a queued document stays queued, and due_docs returns it again once
// next_attempt_at is reached.
AgentStatus book_doc_attempt(AgentConnection& connection, std::string_view ref,
                             std::int64_t next_attempt_at, std::string_view error) {
  const std::array<SqlValue, 3> params{std::string(ref), next_attempt_at, std::string(error)};
  return connection.execute(
      "UPDATE docs SET attempts = attempts + 1, next_attempt_at = ?2, error = ?3 WHERE ref = ?1",
      params);
}

// Counted apart from attempts and without touching the retry time, so a caller that also wants a
// delay has to book an attempt too.
AgentStatus book_doc_refusal(AgentConnection& connection, std::string_view ref) {
  const std::array<SqlValue, 1> params{std::string(ref)};
  return connection.execute("UPDATE docs SET refusals = refusals + 1 WHERE ref = ?1", params);
}

AgentStatus set_doc_state(AgentStore& store, std::string_view ref, std::string_view state,
                          const std::optional<std::string>& error) {
  return store.write(
      [&](AgentConnection& connection) { return set_doc_state(connection, ref, state, error); });
}

AgentStatus set_sale_sent(AgentStore& store, std::string_view ref, bool sent) {
  return store.write(
      [&](AgentConnection& connection) { return set_sale_sent(connection, ref, sent); });
}

AgentStatus book_doc_attempt(AgentStore& store, std::string_view ref, std::int64_t next_attempt_at,
                             std::string_view error) {
  return store.write([&](AgentConnection& connection) {
    return book_doc_attempt(connection, ref, next_attempt_at, error);
  });
}

AgentStatus book_zreport_attempt(AgentStore& store, std::string_view date,
                                 std::int64_t next_attempt_at, std::string_view error) {
  const std::array<SqlValue, 3> params{std::string(date), next_attempt_at, std::string(error)};
  return execute_one(store,
                     "UPDATE zreports SET attempts = attempts + 1, next_attempt_at = ?2, error = "
                     "?3 WHERE date = ?1",
                     params);
}

// Settled rows keep their block id, so the `settled` test is what leaves them out.
AgentResult<std::vector<DocRow>> docs_of_block(AgentStore& store, std::string_view block_id) {
  const std::array<SqlValue, 1> params{std::string(block_id)};
  return rows_of<DocRow>(store,
                         "SELECT * FROM docs WHERE block_id = ?1 AND settled = 0 ORDER BY invc_no",
                         params, &read_doc_row);
}

// Settling the documents and dropping the block go together: if the delete fails, the documents
// stay unsettled and docs_of_block still finds them.
AgentStatus settle_block(AgentStore& store, std::string_view block_id) {
  const std::array<SqlValue, 1> params{std::string(block_id)};
  return store.write([&](AgentConnection& connection) -> AgentStatus {
    TAVORO_TRY(connection.execute("UPDATE docs SET settled = 1 WHERE block_id = ?1", params));
    return connection.execute("DELETE FROM block WHERE id = ?1", params);
  });
}

// The delete has no WHERE, so one block at most remains, and a failed insert brings the old one
// back. `used` starts at 0, so the first document gets the block's first numbers unchanged.
AgentStatus store_number_block(AgentStore& store, const NumberBlock& block, std::int64_t now) {
  const std::array<SqlValue, 6> params{block.id,
                                       block.size,
                                       std::int64_t{0},
                                       write_record_text(block.first),
                                       write_record_text(block.totals),
                                       now};
  return store.write([&](AgentConnection& connection) -> AgentStatus {
    TAVORO_TRY(connection.execute("DELETE FROM block"));
    return connection.execute(
        "INSERT INTO block (id, size, used, first_json, totals_json, created_at) VALUES (?1, ?2, "
        "?3, ?4, ?5, ?6)",
        params);
  });
}

}  // namespace tavoro::etims
