/*
 * Binds the members of the five status records to their JSON names, one spec for each record. The
 * small records are described first and EtimsDeviceStatus, which holds them all, last. Each spec
 * lists its fields in the order of the struct in the header, so a new member goes in at the same
 * place in both.
 */
#include "etims-agent/records/status_records.hpp"

#include "etims-agent/records/record_codec.hpp"

namespace tavoro::etims {

// Only the holder's name can be none: a default lease is written as mine false, holderName null,
// blockLeft 0.
TAVORO_ETIMS_SPEC(StatusLease, kNoneAsNull, kUnknownSkipped, field<&StatusLease::mine>("mine"),
                  field<&StatusLease::holder_name>("holderName"),
                  field<&StatusLease::block_left>("blockLeft"));
// The counts are plain numbers, so an empty outbox writes 0 for both and only oldestQueuedAt turns
// null.
TAVORO_ETIMS_SPEC(StatusOutbox, kNoneAsNull, kUnknownSkipped,
                  field<&StatusOutbox::queued>("queued"), field<&StatusOutbox::failed>("failed"),
                  field<&StatusOutbox::oldest_queued_at>("oldestQueuedAt"));
// The limits travel beside the measured values, so a reader can set days 8 against daysLimit 10
// without knowing the defaults.
TAVORO_ETIMS_SPEC(Offline, kNoneAsNull, kUnknownSkipped, field<&Offline::since>("since"),
                  field<&Offline::days>("days"), field<&Offline::days_limit>("daysLimit"),
                  field<&Offline::amount_kes>("amountKes"),
                  field<&Offline::amount_limit_kes>("amountLimitKes"),
                  field<&Offline::warning>("warning"), field<&Offline::blocked>("blocked"));
TAVORO_ETIMS_SPEC(PendingSetupView, kNoneAsNull, kUnknownSkipped,
                  field<&PendingSetupView::tin>("tin"), field<&PendingSetupView::bhf_id>("bhfId"),
                  field<&PendingSetupView::serial>("serial"));
// lease, outbox and offline are not optional, so even an unconfigured status carries them as
// objects; pendingSetup is null when no set-up waits.
TAVORO_ETIMS_SPEC(
    EtimsDeviceStatus, kNoneAsNull, kUnknownSkipped,
    field<&EtimsDeviceStatus::configured>("configured"), field<&EtimsDeviceStatus::role>("role"),
    field<&EtimsDeviceStatus::environment>("environment"), field<&EtimsDeviceStatus::tin>("tin"),
    field<&EtimsDeviceStatus::bhf_id>("bhfId"), field<&EtimsDeviceStatus::serial>("serial"),
    field<&EtimsDeviceStatus::sdc_id>("sdcId"), field<&EtimsDeviceStatus::mrc_no>("mrcNo"),
    field<&EtimsDeviceStatus::taxpayer_name>("taxpayerName"),
    field<&EtimsDeviceStatus::branch_name>("branchName"),
    field<&EtimsDeviceStatus::online>("online"), field<&EtimsDeviceStatus::lease>("lease"),
    field<&EtimsDeviceStatus::outbox>("outbox"), field<&EtimsDeviceStatus::offline>("offline"),
    field<&EtimsDeviceStatus::last_sync_at>("lastSyncAt"),
    field<&EtimsDeviceStatus::last_error>("lastError"),
    field<&EtimsDeviceStatus::pending_setup>("pendingSetup"),
    field<&EtimsDeviceStatus::keys_missing>("keysMissing"));

}  // namespace tavoro::etims
