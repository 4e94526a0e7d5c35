/*
 * Binds an external reference to a hash of the argument it came with. A caller hashes the
 * argument, checks the hash against the row kept for that family and reference, and keeps it once
 * the record is made; the external_ref_digests table is the state they share.
 */
#include "db/sales/external_refs/external_ref_digest.hpp"

#include <string>

#include "core/canonical_json.hpp"
#include "core/result.hpp"
#include "core/sha256.hpp"
#include "db/base/store.hpp"

namespace tavoro::db {

core::Result<std::string> argument_digest(const core::Json& argument) {
  const std::string text = TAVORO_TRY(core::journal_canonical_json(argument));
  return core::to_hex_lower(core::sha256(text));
}

core::Status check_external_ref_digest(BooksContext& books, std::string_view family,
                                       std::string_view reference, std::string_view digest,
                                       std::string_view refusal) {
  const std::optional<std::string> kept = TAVORO_TRY(query_optional_text(
      books.connection, "SELECT digest FROM external_ref_digests WHERE family=? AND external_ref=?",
      {std::string(family), std::string(reference)}));
  // No row passes as well as an equal digest, so a pass does not prove that a record exists.
  if (kept && *kept != digest) return std::unexpected(core::invalid_input(refusal));
  return {};
}

core::Status keep_external_ref_digest(BooksContext& books, std::string_view family,
                                      std::string_view reference, std::string_view digest) {
  // A plain insert: a digest already kept is not overwritten here.
  TAVORO_TRY(sql_execute(books.connection,
                         "INSERT INTO external_ref_digests(family,external_ref,digest) "
                         "VALUES(?,?,?)",
                         {std::string(family), std::string(reference), std::string(digest)}));
  return {};
}

}  // namespace tavoro::db
