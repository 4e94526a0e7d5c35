// HR records beside the employee: a handbook issued and acknowledged, a
// document filed and archived, an invitation withdrawn, a login linked and
// unlinked, a hire with its contract, leave forfeited and paid out, the
// leaver's certificate.
#pragma once

#include <string>
#include <vector>

#include "db/hr/contracts/testing/contract_fixture.hpp"
#include "db/payroll/employees/employee_input.hpp"
#include "db/payroll/testing/payroll_fixture.hpp"
#include "db/sync_ops/testing/write_drivers/driven_book.hpp"

namespace tavoro::db::test_support {

// `days` goes into daysMilli unscaled, so it is in thousandths: 500 is half a day and 1'000 a full
// day. Forfeiting and paying out both pass a positive figure; the method called, not the sign,
// tells them apart.
inline core::Json leave_movement(DrivenBook& book, std::int64_t days, std::string_view note) {
  return {{"employeeId", book.id("amina")}, {"typeId", "lt:ke.annual"}, {"daysMilli", days},
          {"effectiveDate", "2026-03-02"},  {"leaveYear", ""},          {"note", note}};
}

// No entry here keeps "amina" or "exit", so drivers that do must have run before these. Within the
// list, "handbook" and "document" are kept for the entries that follow them.
inline std::vector<WriteDriver> hr_records_drivers() {
  using core::Json;
  using Args = std::vector<Json>;
  const auto read_amina = [](DrivenBook& book, const Json&) -> std::optional<ReadCall> {
    return ReadCall{"employeeProfile", {book.id("amina")}};
  };
  return {
      {"savePolicy",
       [](DrivenBook&) -> Args {
         return {{{"kind", "handbook"},
                  {"title", "Staff handbook"},
                  {"version", 1},
                  {"bodyMd", "# Hours\nWe open at eight."}}};
       },
       "handbook"},
      {"issuePolicy", [](DrivenBook& book) -> Args { return {book.id("handbook")}; }},
      {"recordPolicyAck",
       [](DrivenBook& book) -> Args {
         // The acknowledgement points at stored evidence, so the attachment is added first. Its
         // bytes differ from those of the scan filed below, so the two files are not the same
         // content.
         const Json signed_copy = book.must(
             "addHrAttachment", {{{"mime", "application/pdf"}, {"bytes", {37, 80, 68, 70, 50}}}});
         // The version matches the 1 that savePolicy gave the handbook, and the entry follows
         // issuePolicy so that the policy acknowledged is an issued one.
         return {{{"policyId", book.id("handbook")},
                  {"version", 1},
                  {"employeeId", book.id("amina")},
                  {"method", "recorded_by_hr"},
                  {"evidenceAttachmentId", signed_copy["id"]}}};
       }},
      {"saveEmployeeDocument",
       [](DrivenBook& book) -> Args {
         const Json scan = book.must(
             "addHrAttachment", {{{"mime", "application/pdf"}, {"bytes", {37, 80, 68, 70, 49}}}});
         return {{{"employeeId", book.id("amina")},
                  {"kind", "letter"},
                  {"title", "Offer"},
                  {"attachmentId", scan["id"]},
                  {"fieldClass", "general"},
                  {"employeeVisible", false}}};
       },
       "document"},
      {"archiveEmployeeDocument", [](DrivenBook& book) -> Args { return {book.id("document")}; }},
      {"inviteEmployee",
       [](DrivenBook& book) -> Args {
         return {{{"employeeId", book.id("amina")}, {"email", "amina@example.com"}}};
       },
       "", read_amina},
      {"withdrawEmployeeInvite",
       [](DrivenBook& book) -> Args {
         // The invitation is withdrawn by the employee's id, which is why inviteEmployee's reply
         // need not be kept.
         return {{{"id", book.id("amina")}, {"note", "Wrong address"}}};
       },
       "", read_amina},
      {"linkEmployeeUser",
       [](DrivenBook& book) -> Args {
         // The login is linked only after the invitation has been withdrawn. unlinkEmployeeUser
         // then undoes this link, naming the same employee under "id" instead of "employeeId".
         return {{{"employeeId", book.id("amina")}, {"userId", "m-7"}, {"note", "Set up"}}};
       },
       "", read_amina},
      {"unlinkEmployeeUser",
       [](DrivenBook& book) -> Args {
         return {{{"id", book.id("amina")}, {"note", "Left the team"}}};
       },
       "", read_amina},
      {"hireEmployee",
       [](DrivenBook&) -> Args {
         // The terms carry no employee id, because the employee is created by the same call. Their
         // start date repeats the 2026-03-02 given to pay_record, so change the two together.
         Json terms = {{"kind", "permanent"},
                       {"startDate", "2026-03-02"},
                       {"particulars", filled_particulars()}};
         return {
             {{"employee", employee_input_to_json(pay_record("Achieng", 35'000'00, "2026-03-02"))},
              {"contract", terms}}};
       }},
      {"forfeitLeave",
       [](DrivenBook& book) -> Args { return {leave_movement(book, 500, "Lapsed")}; }},
      {"encashLeave",
       [](DrivenBook& book) -> Args { return {leave_movement(book, 1'000, "Paid out")}; }},
      {"issueCertificate",
       [](DrivenBook& book) -> Args {
         // The id is that of the exit, not of the employee who leaves, and the read below uses the
         // same one.
         return {{{"id", book.id("exit")}, {"note", "Handed over"}}};
       },
       "",
       [](DrivenBook& book, const Json&) -> std::optional<ReadCall> {
         return ReadCall{"getExit", {book.id("exit")}};
       }},
  };
}

}  // namespace tavoro::db::test_support
