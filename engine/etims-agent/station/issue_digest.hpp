// The digest a cloud station issue is known by at the cloud ledger: SHA-256 of
// one canonical text of what was asked ({input, kind, originalRef}), so the
// same reference asked again with other content is told apart from a repeat.
// The text sorts members by their bytes at every depth, escapes strings
// minimally and writes numbers in their shortest round-trip form, a whole
// double keeping ".0"; whoever recomputes it must get the same bytes.
#pragma once

#include <string>

#include "core/json.hpp"
#include "etims-agent/records/issue_records.hpp"

namespace tavoro::etims {

// The canonical text of any JSON value in the digest's form.
std::string issue_digest_json(const core::Json& value);
// The text the digest is taken of.
std::string issue_digest_text(const Issue& issue);
// 64 lower-case hexadecimal characters.
std::string issue_digest(const Issue& issue);

}  // namespace tavoro::etims
