#include "changes/purchase_operations.hpp"

#include <array>
#include <nlohmann/json.hpp>

namespace tavoro::changes {
namespace purchase_fields {

constexpr std::array kBillCreate{
    field<&BillCreate::draft, HeldKind>("draft"),
};

constexpr std::array kBillUpdateDraft{
    field<&BillUpdateDraft::id, TextKind>("id"),
    field<&BillUpdateDraft::draft, HeldKind>("draft"),
};

constexpr std::array kBillSubmit{
    field<&BillSubmit::id, TextKind>("id"),
    field<&BillSubmit::note, TextKind>("note"),
};

constexpr std::array kBillPay{
    field<&BillPay::id, TextKind>("id"),
    field<&BillPay::amount, AmountTextKind>("amount"),
    field<&BillPay::date, TextKind>("date"),
    field<&BillPay::account_id, TextKind>("accountId"),
    field<&BillPay::reference, HeldKind>("reference"),
};

constexpr std::array kBillVoid{
    field<&BillVoid::id, TextKind>("id"),
    field<&BillVoid::date, TextKind>("date"),
    field<&BillVoid::reason, TextKind>("reason"),
};

constexpr std::array kPoCreate{
    field<&PoCreate::draft, HeldKind>("draft"),
};

constexpr std::array kPoSubmit{
    field<&PoSubmit::id, TextKind>("id"),
};

constexpr std::array kPoSend{
    field<&PoSend::id, TextKind>("id"),
};

constexpr std::array kPoReceive{
    field<&PoReceive::id, TextKind>("id"),
    field<&PoReceive::date, TextKind>("date"),
    field<&PoReceive::lines, ListKind<HeldKind>>("lines"),
    field<&PoReceive::note, TextKind>("note"),
};

constexpr std::array kPoToBill{
    field<&PoToBill::id, TextKind>("id"),
    field<&PoToBill::date, TextKind>("date"),
    field<&PoToBill::supplier_number, TextKind>("supplierNumber"),
};

}  // namespace purchase_fields

const RecordSpec& record_spec(RecordTag<BillCreate>) {
  static constexpr RecordSpec kSpec{"struct variant ChangeOperation::BillCreate",
                                    purchase_fields::kBillCreate};
  return kSpec;
}

const RecordSpec& record_spec(RecordTag<BillUpdateDraft>) {
  static constexpr RecordSpec kSpec{"struct variant ChangeOperation::BillUpdateDraft",
                                    purchase_fields::kBillUpdateDraft};
  return kSpec;
}

const RecordSpec& record_spec(RecordTag<BillSubmit>) {
  static constexpr RecordSpec kSpec{"struct variant ChangeOperation::BillSubmit",
                                    purchase_fields::kBillSubmit};
  return kSpec;
}

const RecordSpec& record_spec(RecordTag<BillPay>) {
  static constexpr RecordSpec kSpec{"struct variant ChangeOperation::BillPay",
                                    purchase_fields::kBillPay};
  return kSpec;
}

const RecordSpec& record_spec(RecordTag<BillVoid>) {
  static constexpr RecordSpec kSpec{"struct variant ChangeOperation::BillVoid",
                                    purchase_fields::kBillVoid};
  return kSpec;
}

const RecordSpec& record_spec(RecordTag<PoCreate>) {
  static constexpr RecordSpec kSpec{"struct variant ChangeOperation::PoCreate",
                                    purchase_fields::kPoCreate};
  return kSpec;
}

const RecordSpec& record_spec(RecordTag<PoSubmit>) {
  static constexpr RecordSpec kSpec{"struct variant ChangeOperation::PoSubmit",
                                    purchase_fields::kPoSubmit};
  return kSpec;
}

const RecordSpec& record_spec(RecordTag<PoSend>) {
  static constexpr RecordSpec kSpec{"struct variant ChangeOperation::PoSend",
                                    purchase_fields::kPoSend};
  return kSpec;
}

const RecordSpec& record_spec(RecordTag<PoReceive>) {
  static constexpr RecordSpec kSpec{"struct variant ChangeOperation::PoReceive",
                                    purchase_fields::kPoReceive};
  return kSpec;
}

const RecordSpec& record_spec(RecordTag<PoToBill>) {
  static constexpr RecordSpec kSpec{"struct variant ChangeOperation::PoToBill",
                                    purchase_fields::kPoToBill};
  return kSpec;
}

}  // namespace tavoro::changes
