// KRA's code lists and notices, and the books' items, stock, purchases and
// customs imports on KRA's records. Every body holds the issuing lock for its
// whole run, KRA and ledger requests included, and needs the device row and
// the ledger's install token even where it asks the ledger nothing.
#include <string>

#include "core/result.hpp"
#include "desktop/etims_station/command_arguments.hpp"
#include "desktop/etims_station/command_bodies.hpp"
#include "desktop/etims_station/station_common.hpp"
#include "etims-agent/etims.hpp"

namespace tavoro::desktop::etims {

namespace agent = tavoro::etims;

namespace {

// The body of a command over the device's master data: its record read first,
// then the agent opened, the lock taken and the context made.
template <class Step>
EtimsReply with_master_data(EtimsState& state, Step step) {
  // The handle stays in this frame because the context below refers to the agent. A step must
  // therefore be done with the context when it returns; the steps here return only finished text.
  const AgentHandle opened = TAVORO_TRY(state.open_etims_agent());
  // Brings the device row and the ledger together with the lock, and a failure here means the step
  // never runs. As a local declared after the handle, it keeps the lock until the step has
  // returned and lets go of it before the agent's handle is destroyed.
  LockedDevice locked = TAVORO_TRY(lock_device(*opened));
  // Built from the locked device and ledger, so it is meant for use only while locked is alive.
  agent::MasterDataContext context{*opened, locked.device,
                                   agent::ledger_series_counter(locked.ledger)};
  return step(context);
}

// Reads the whole body as an R, for example family_record<agent::EtimsItemInput>(body). A raw body
// gets the "as JSON" sentence, while a non-object or an object that does not read as R gets the
// "Check the eTIMS details" one.
template <class R>
agent::AgentResult<R> family_record(const EtimsCommandBody& body) {
  const ArgumentRecord record = TAVORO_TRY(ArgumentRecord::read(body, ArgumentWording::Etims));
  return read_argument_record<R>(
      record, [](const core::Json& object) { return agent::read_record<R>(object); });
}

}  // namespace

// The body parameter is unnamed because it is never read: raw bytes or a JSON null do not make
// this command fail.
EtimsReply etims_codes_task(EtimsState& state, const EtimsCommandBody&) {
  // The return type is spelled out because the step returns both an error and a text, from which
  // one type could not be deduced.
  return with_master_data(state, [](agent::MasterDataContext& context) -> EtimsReply {
    // The refresh is given the store and the current time besides the request to KRA; the notices
    // below need the request alone.
    const agent::EtimsCodes codes = TAVORO_TRY(agent::refresh_kra_codes(
        context.agent.store(), agent::kra_device_request(context.agent, context.device),
        context.agent.clock().now_ms()));
    return agent::write_record_text(codes);
  });
}

EtimsReply etims_notices_task(EtimsState& state, const EtimsCommandBody&) {
  return with_master_data(state, [](agent::MasterDataContext& context) -> EtimsReply {
    const agent::KraNotices notices = TAVORO_TRY(
        agent::fetch_kra_notices(agent::kra_device_request(context.agent, context.device)));
    // Notices have a writer of their own instead of the general record writer.
    return agent::write_kra_notices(notices);
  });
}

EtimsReply etims_register_item_task(EtimsState& state, const EtimsCommandBody& body) {
  // Read before with_master_data is entered, so a body that does not read never waits for the
  // issuing lock. The other commands with arguments keep the same order.
  const auto input = TAVORO_TRY(family_record<agent::EtimsItemInput>(body));
  // Capturing by reference is enough, since with_master_data calls the step before it returns and
  // does not keep it.
  return with_master_data(state, [&](agent::MasterDataContext& context) -> EtimsReply {
    const agent::EtimsItemResult result = TAVORO_TRY(agent::register_etims_item(context, input));
    return agent::write_record_text(result);
  });
}

EtimsReply etims_stock_move_task(EtimsState& state, const EtimsCommandBody& body) {
  const auto input = TAVORO_TRY(family_record<agent::EtimsStockMoveInput>(body));
  return with_master_data(state, [&](agent::MasterDataContext& context) -> EtimsReply {
    const agent::EtimsStockMoveResult result = TAVORO_TRY(agent::report_stock_move(context, input));
    return agent::write_record_text(result);
  });
}

EtimsReply etims_purchases_task(EtimsState& state, const EtimsCommandBody& body) {
  const ArgumentRecord record = TAVORO_TRY(ArgumentRecord::read(body, ArgumentWording::Etims));
  // Absent and null both become an empty optional, which is passed on as it is; a number in its
  // place ends the command before the agent is opened.
  const std::optional<std::string> cursor = TAVORO_TRY(record.optional_text("cursor"));
  return with_master_data(state, [&](agent::MasterDataContext& context) -> EtimsReply {
    const agent::EtimsPurchasesPage page = TAVORO_TRY(agent::fetch_kra_purchases(context, cursor));
    return agent::write_record_text(page);
  });
}

EtimsReply etims_accept_purchase_task(EtimsState& state, const EtimsCommandBody& body) {
  const auto input = TAVORO_TRY(family_record<agent::EtimsPurchaseAcceptInput>(body));
  return with_master_data(state, [&](agent::MasterDataContext& context) -> EtimsReply {
    const agent::EtimsPurchaseAcceptResult result =
        TAVORO_TRY(agent::accept_kra_purchase(context, input));
    return agent::write_record_text(result);
  });
}

EtimsReply etims_imports_task(EtimsState& state, const EtimsCommandBody&) {
  return with_master_data(state, [](agent::MasterDataContext& context) -> EtimsReply {
    const agent::EtimsImportsPage page = TAVORO_TRY(agent::fetch_kra_imports(context));
    return agent::write_record_text(page);
  });
}

EtimsReply etims_decide_import_task(EtimsState& state, const EtimsCommandBody& body) {
  const auto decision = TAVORO_TRY(family_record<agent::EtimsImportDecision>(body));
  return with_master_data(state, [&](agent::MasterDataContext& context) -> EtimsReply {
    // If the decision fails, its error is the reply and no result is written.
    const agent::EtimsImportDecisionResult result =
        TAVORO_TRY(agent::decide_kra_import(context, decision));
    return agent::write_record_text(result);
  });
}

}  // namespace tavoro::desktop::etims
