// The eTIMS station of a cloud book: the cloud ledger keeps a copy (the
// archive) of every document this computer issues under a cloud reference, so
// a reference issued once stays issued even when this store is lost, reset or
// moved. The lookup refuses a reference the ledger holds for other content and
// restores an archived document that the store lacks; the archive step uploads
// a stored document before each submission to KRA; the proof shows the maker's
// service that this computer is the station of a book.
#pragma once

#include <optional>
#include <string_view>

#include "etims-agent/agent/etims_agent.hpp"
#include "etims-agent/agent_error.hpp"
#include "etims-agent/records/local_records.hpp"
#include "etims-agent/store/agent_store.hpp"

namespace tavoro::etims {

inline constexpr std::string_view kCloudRefTaken =
    "This cloud reference already belongs to another fiscal document.";

// What the ledger knows of a cloud reference. With a digest, a reference the
// ledger allocated under another digest is refused; an archive that belongs to
// this device is restored as a queued row when the store has none. An archive
// that does not read, or names another reference, SCU, PIN or branch, is
// LEDGER_UNAVAILABLE and stores nothing.
AgentStatus cloud_receipt(EtimsAgent& agent, std::string_view ref,
                          std::optional<std::string_view> digest);

// The archive step of a submission: a document under a cloud reference is
// posted to the ledger before anything goes to KRA, at every submission; any
// failure ends the submission with that error and leaves the row as it is.
// Ordinary references are not archived and pass at once.
AgentStatus archive_cloud_doc(EtimsAgent& agent, const DeviceRow& device, const DocRow& row);

// The ledger's proof that this computer is the station of the book.
AgentResult<StationProof> cloud_station_proof(EtimsAgent& agent, std::string_view book_id);

}  // namespace tavoro::etims
