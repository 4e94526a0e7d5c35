/*
 * Gives each error kind its code and sentence and turns an error into the JSON reply of a command.
 * The named factories fix the kind and, for three kinds, take the raiser's sentence; a constant
 * table holds the codes and the fixed sentences. The code and message readers both look the kind
 * up in that table, the payload copies what they return, and the writer puts the payload into
 * text. Nothing here changes shared state, so the calls depend on no earlier one.
 */
#include "etims-agent/agent_error.hpp"

#include <array>
#include <utility>

#include "etims-agent/json/ordered_writer.hpp"

namespace tavoro::etims {
namespace {

struct KindText {
  std::string_view code;
  std::string_view fixed_message;  // empty where the raiser gives the sentence
};

// Indexed by EtimsAgentErrorCode.
constexpr std::array<KindText, kEtimsAgentErrorCodes> kKinds{{
    {"NOT_CONFIGURED", "eTIMS is not set up on this device yet."},
    {"INVALID_INPUT", ""},
    {"KEYCHAIN_UNAVAILABLE", "The system keychain is not available. Unlock it and try again."},
    {"KRA_REJECTED", ""},
    {"KRA_UNAVAILABLE",
     "KRA's eTIMS is not answering right now. Your receipts are kept and sent automatically."},
    {"LEASE_OFFLINE",
     "Another device is issuing eTIMS receipts offline. Connect it to the internet so this "
     "device can issue."},
    {"OFFLINE_LIMIT", ""},
    {"REVOKED",
     "This device was removed from the business's eTIMS device. Ask the owner to add it again."},
    {"LEDGER_UNAVAILABLE",
     "Tavoro's eTIMS service is not reachable. Check the internet connection and try again."},
    {"DISABLED", "eTIMS on this device is switched off."},
    {"STORAGE_ERROR", "The local eTIMS store could not be read or written."},
}};

// The index needs no range check because the constructor is private and the factories pass named
// kinds only. A new kind needs its row at the same position and a higher kEtimsAgentErrorCodes;
// with a row too few the table still compiles and ends in an empty code.
const KindText& kind_text(EtimsAgentErrorCode kind) {
  return kKinds[static_cast<std::size_t>(kind)];
}

}  // namespace

EtimsAgentError EtimsAgentError::not_configured() {
  return {EtimsAgentErrorCode::NotConfigured, {}};
}
EtimsAgentError EtimsAgentError::invalid_input(std::string message) {
  return {EtimsAgentErrorCode::InvalidInput, std::move(message)};
}
EtimsAgentError EtimsAgentError::keychain_unavailable() {
  return {EtimsAgentErrorCode::KeychainUnavailable, {}};
}
EtimsAgentError EtimsAgentError::kra_rejected(std::string message) {
  return {EtimsAgentErrorCode::KraRejected, std::move(message)};
}
EtimsAgentError EtimsAgentError::kra_unavailable() {
  return {EtimsAgentErrorCode::KraUnavailable, {}};
}
EtimsAgentError EtimsAgentError::lease_offline() {
  return {EtimsAgentErrorCode::LeaseOffline, {}};
}
EtimsAgentError EtimsAgentError::offline_limit(std::string message) {
  return {EtimsAgentErrorCode::OfflineLimit, std::move(message)};
}
EtimsAgentError EtimsAgentError::revoked() {
  return {EtimsAgentErrorCode::Revoked, {}};
}
EtimsAgentError EtimsAgentError::ledger_unavailable() {
  return {EtimsAgentErrorCode::LedgerUnavailable, {}};
}
EtimsAgentError EtimsAgentError::disabled() {
  return {EtimsAgentErrorCode::Disabled, {}};
}
EtimsAgentError EtimsAgentError::storage_error() {
  return {EtimsAgentErrorCode::StorageError, {}};
}

std::string_view etims_agent_error_code(const EtimsAgentError& error) {
  return kind_text(error.kind()).code;
}

// For a carried sentence the view points into `error` and must not outlive it; a fixed sentence is
// static.
std::string_view etims_agent_error_message(const EtimsAgentError& error) {
  const KindText& kind = kind_text(error.kind());
  return kind.fixed_message.empty() ? std::string_view(error.carried_) : kind.fixed_message;
}

ErrorPayload agent_error_payload(const EtimsAgentError& error) {
  return {std::string(etims_agent_error_code(error)),
          std::string(etims_agent_error_message(error))};
}

std::string write_error_payload(const ErrorPayload& payload) {
  // The order of these calls is the order of the members in the text, so `code` has to be written
  // first.
  JsonWriter out;
  out.begin_object();
  out.key("code");
  out.string(payload.code);
  out.key("message");
  out.string(payload.message);
  out.end_object();
  return out.take();
}

}  // namespace tavoro::etims
