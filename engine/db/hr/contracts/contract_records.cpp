/*
 * Turns contract records into JSON and back. For reading, each record_fields overload ties the
 * members of a type to their JSON keys and value readers, and the core record readers work from
 * that list. For writing, the to_json functions build each object by hand under the same keys. The
 * two sides are not linked by the compiler, so a new field has to be added to both the list and
 * the writer.
 */
#include <nlohmann/json.hpp>

#include "core/arg_record.hpp"
#include "core/enum_words.hpp"
#include "core/optional_json.hpp"
#include "db/hr/contracts/contracts.hpp"

namespace tavoro::db {

// The parameter is unnamed because only its type matters: it selects the overload for this record.
// Members and readers are template arguments, so a reader whose result does not fit its member can
// be caught at compile time.
constexpr auto record_fields(core::RecordTag<ContractParticulars>) {
  using R = ContractParticulars;
  using core::member;
  return core::list_fields(
      member<&R::employer_name, core::as_text>("employerName"),
      member<&R::employer_postal_address, core::as_text>("employerPostalAddress"),
      member<&R::employee_name, core::as_text>("employeeName"),
      member<&R::age, core::as_int<std::uint32_t>>("age"),
      member<&R::permanent_address, core::as_text>("permanentAddress"),
      member<&R::sex, core::as_text>("sex"),
      member<&R::job_description, core::as_text>("jobDescription"),
      member<&R::start_date, core::as_date>("startDate"),
      member<&R::continuous_service_from, core::as_date>("continuousServiceFrom"),
      member<&R::duration, core::as_text>("duration"),
      member<&R::place_of_work, core::as_text>("placeOfWork"),
      member<&R::hours_of_work, core::as_text>("hoursOfWork"),
      member<&R::remuneration, core::as_amount>("remuneration"),
      member<&R::payment_interval, core::as_text>("paymentInterval"),
      member<&R::leave_terms, core::as_text>("leaveTerms"),
      member<&R::sickness_terms, core::as_text>("sicknessTerms"),
      member<&R::pension_terms, core::as_text>("pensionTerms"),
      member<&R::notice_terms, core::as_text>("noticeTerms"),
      member<&R::collective_agreements, core::as_text_list>("collectiveAgreements"),
      member<&R::overseas_terms, core::as_text>("overseasTerms"),
      member<&R::written_probation_clause, core::as_text>("writtenProbationClause"));
}

// The particulars are read as a nested record, through the list above. The kind has its own
// reader, read_contract_kind, where the other fields use those of core.
constexpr auto record_fields(core::RecordTag<ContractInput>) {
  using R = ContractInput;
  using core::member;
  return core::list_fields(
      member<&R::id, core::as_text>("id"), member<&R::employee_id, core::as_text>("employeeId"),
      member<&R::kind, read_contract_kind>("kind"),
      member<&R::start_date, core::as_date>("startDate"),
      member<&R::end_date, core::as_date>("endDate"),
      member<&R::probation_months, core::as_int<std::uint32_t>>("probationMonths"),
      member<&R::notice_days, core::as_int<std::uint32_t>>("noticeDays"),
      member<&R::particulars, core::as_record<ContractParticulars>>("particulars"));
}

// kAckMethodWords is also the table read_contract_row uses for the ack_method column, so a change
// to its words affects both the input and the rows already stored.
constexpr auto record_fields(core::RecordTag<ContractSignatureInput>) {
  using R = ContractSignatureInput;
  using core::member;
  return core::list_fields(
      member<&R::id, core::as_text>("id"),
      member<&R::signed_attachment_id, core::as_text>("signedAttachmentId"),
      member<&R::ack_method, core::as_word<AckMethod, kAckMethodWords>>("ackMethod"));
}

// Uses the table that reads the status column, so the word in a reply is the word kept in the row.
std::string_view contract_status_word(ContractStatus status) {
  return core::enum_word(kContractStatusWords, status);
}

// Also reads particulars back from storage: stored_particulars calls it and turns any failure into
// a storage error. A stricter field reader in the list would therefore also stop older contracts
// from loading.
core::Result<ContractParticulars> read_contract_particulars(const core::Json& value) {
  return core::read_record<ContractParticulars>(value);
}

core::Result<ContractInput> read_contract_input(const core::Json& value) {
  return core::read_checked_record<ContractInput>(value);
}

core::Result<ContractSignatureInput> read_contract_signature_input(const core::Json& value) {
  return core::read_checked_record<ContractSignatureInput>(value);
}

// The keys must stay those of the ContractParticulars list above, or an object written here will
// not read back through read_contract_particulars. Optional fields with no value are still
// written, as null, so the set of keys is the same for every contract.
core::Json contract_particulars_to_json(const ContractParticulars& p) {
  core::Json out = core::Json::object();
  out["employerName"] = p.employer_name;
  out["employerPostalAddress"] = p.employer_postal_address;
  out["employeeName"] = p.employee_name;
  out["age"] = core::optional_json(p.age);
  out["permanentAddress"] = p.permanent_address;
  out["sex"] = core::optional_json(p.sex);
  out["jobDescription"] = p.job_description;
  out["startDate"] = p.start_date;
  out["continuousServiceFrom"] = p.continuous_service_from;
  out["duration"] = p.duration;
  out["placeOfWork"] = p.place_of_work;
  out["hoursOfWork"] = p.hours_of_work;
  out["remuneration"] = p.remuneration;
  out["paymentInterval"] = p.payment_interval;
  out["leaveTerms"] = p.leave_terms;
  out["sicknessTerms"] = p.sickness_terms;
  out["pensionTerms"] = p.pension_terms;
  out["noticeTerms"] = p.notice_terms;
  out["collectiveAgreements"] = p.collective_agreements;
  out["overseasTerms"] = core::optional_json(p.overseas_terms);
  out["writtenProbationClause"] = core::optional_json(p.written_probation_clause);
  return out;
}

// Uses the keys of the ContractInput list, with the particulars nested under their own key, so the
// object has the form read_contract_input takes.
core::Json contract_input_to_json(const ContractInput& input) {
  core::Json out = core::Json::object();
  out["id"] = core::optional_json(input.id);
  out["employeeId"] = input.employee_id;
  out["kind"] = contract_kind_name(input.kind);
  out["startDate"] = input.start_date;
  out["endDate"] = core::optional_json(input.end_date);
  out["probationMonths"] = core::optional_json(input.probation_months);
  out["noticeDays"] = core::optional_json(input.notice_days);
  out["particulars"] = contract_particulars_to_json(input.particulars);
  return out;
}

// The outer object carries what belongs to the stored version, such as its status, signature and
// warnings, while "input" holds the terms themselves. For a contract read by read_contract_row the
// id appears in both, with the same value.
core::Json employee_contract_to_json(const EmployeeContract& contract) {
  core::Json out = core::Json::object();
  out["id"] = contract.id;
  out["version"] = contract.version;
  out["input"] = contract_input_to_json(contract.input);
  out["status"] = contract_status_word(contract.status);
  out["issuedAt"] = core::optional_json(contract.issued_at);
  out["signedAt"] = core::optional_json(contract.signed_at);
  out["signedAttachmentId"] = core::optional_json(contract.signed_attachment_id);
  out["employeeAckAt"] = core::optional_json(contract.employee_ack_at);
  // The method has to be turned into its word before it is written. Both branches are wrapped in
  // core::Json because a conditional expression needs one common type for the text and the null.
  out["ackMethod"] =
      contract.ack_method ? core::Json(ack_method_text(*contract.ack_method)) : core::Json(nullptr);
  // Started as an array on purpose: a default JSON value is null, so a contract without warnings
  // would otherwise be written with null instead of [].
  core::Json warnings = core::Json::array();
  for (const HrWarning& warning : contract.warnings)
    warnings.push_back(hr_warning_to_json(warning));
  out["warnings"] = std::move(warnings);
  return out;
}

// Keeps the order of the list it is given. An empty list gives [] and not null.
core::Json employee_contracts_json(const std::vector<EmployeeContract>& contracts) {
  core::Json out = core::Json::array();
  for (const EmployeeContract& contract : contracts) {
    out.push_back(employee_contract_to_json(contract));
  }
  return out;
}

}  // namespace tavoro::db
