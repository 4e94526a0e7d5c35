#include "db/hr/contracts/contracts_bindings.hpp"

#include <nlohmann/json.hpp>

#include <utility>
#include <vector>

#include "core/result.hpp"
#include "db/base/arg_readers.hpp"
#include "db/base/write_transaction.hpp"
#include "db/hr/contracts/contracts.hpp"
#include "db/hr_links/hr_people.hpp"

namespace tavoro::db {
namespace {

bool is_live(const EmployeeContract& contract) {
  return contract.status == ContractStatus::Issued || contract.status == ContractStatus::Signed;
}

// The self-service gate of the dispatcher has let the caller in; this finds
// the employee they are linked to.
core::Result<std::string> own_employee_id(BooksContext& books) {
  if (!books.session_actor) return std::unexpected(core::not_linked());
  const std::optional<EmployeeRecord> employee =
      TAVORO_TRY(employee_by_user_id(books, books.session_actor->id));
  if (!employee) return std::unexpected(core::not_linked());
  return employee->id;
}

// The caller's own version that has left draft (and, for `live_only`, is not
// superseded); every other answer is the one for an unknown id, so nothing is
// learnt of other people's contracts or of drafts.
core::Result<EmployeeContract> own_contract(BooksContext& books, const core::Json& argument,
                                            bool live_only) {
  const std::string id = TAVORO_TRY(require_text_value(argument));
  const std::string employee_id = TAVORO_TRY(own_employee_id(books));
  EmployeeContract contract = TAVORO_TRY(load_contract(books, id));
  const bool shown = live_only ? is_live(contract) : contract.status != ContractStatus::Draft;
  if (contract.input.employee_id != employee_id || !shown) {
    return std::unexpected(core::not_found("Contract not found"));
  }
  return contract;
}

core::Result<core::Json> reply_of_write(
    BooksContext& books, const std::function<core::Result<EmployeeContract>(BooksContext&)>& step) {
  EmployeeContract reply;
  TAVORO_TRY(write_transaction(books, [&](BooksContext& inner) -> core::Status {
    reply = TAVORO_TRY(step(inner));
    return {};
  }));
  return employee_contract_to_json(reply);
}

core::Result<core::Json> save_contract_body(BooksContext& books, std::string_view,
                                            std::span<const core::Json> args) {
  const ContractInput input = TAVORO_TRY(read_contract_input(argument_at(args, 0)));
  return reply_of_write(books,
                        [&](BooksContext& inner) { return write_contract_save(inner, input); });
}

core::Result<core::Json> issue_contract_body(BooksContext& books, std::string_view,
                                             std::span<const core::Json> args) {
  const std::string id = TAVORO_TRY(require_text_value(argument_at(args, 0)));
  // Read and checked inside the write: two issues at once must find each other.
  return reply_of_write(books, [&](BooksContext& inner) -> core::Result<EmployeeContract> {
    const EmployeeContract contract = TAVORO_TRY(load_contract(inner, id));
    if (contract.status != ContractStatus::Draft) {
      return std::unexpected(core::invalid_input("This contract is already issued"));
    }
    return write_contract_issue(inner, contract);
  });
}

core::Result<core::Json> mark_contract_signed_body(BooksContext& books, std::string_view,
                                                   std::span<const core::Json> args) {
  const ContractSignatureInput input =
      TAVORO_TRY(read_contract_signature_input(argument_at(args, 0)));
  return reply_of_write(books, [&](BooksContext& inner) -> core::Result<EmployeeContract> {
    const EmployeeContract contract = TAVORO_TRY(load_contract(inner, input.id));
    if (!is_live(contract)) {
      return std::unexpected(core::invalid_input("Issue the contract before marking it signed"));
    }
    const SqlValue copy =
        TAVORO_TRY(query_scalar(inner.connection, "SELECT 1 FROM attachments WHERE id=?",
                                {SqlValue(input.signed_attachment_id)}));
    if (std::holds_alternative<std::monostate>(copy)) {
      return std::unexpected(core::invalid_input("Upload the signed copy first"));
    }
    return write_contract_signed(inner, input);
  });
}

core::Result<core::Json> employee_contracts_body(BooksContext& books, std::string_view,
                                                 std::span<const core::Json> args) {
  const std::string employee_id = TAVORO_TRY(require_text_value(argument_at(args, 0)));
  const std::vector<EmployeeContract> contracts =
      TAVORO_TRY(list_employee_contracts(books, employee_id));
  return employee_contracts_json(contracts);
}

core::Result<core::Json> contract_pdf_body(BooksContext& books, std::string_view,
                                           std::span<const core::Json> args) {
  const std::string id = TAVORO_TRY(require_text_value(argument_at(args, 0)));
  const HrFile file = TAVORO_TRY(render_contract_text(books, id));
  return serialize_hr_file(file);
}

core::Result<core::Json> my_contracts_body(BooksContext& books, std::string_view,
                                           std::span<const core::Json>) {
  const std::string employee_id = TAVORO_TRY(own_employee_id(books));
  std::vector<EmployeeContract> contracts = TAVORO_TRY(list_employee_contracts(books, employee_id));
  std::erase_if(contracts, [](const EmployeeContract& contract) {
    return contract.status == ContractStatus::Draft;
  });
  return employee_contracts_json(contracts);
}

core::Result<core::Json> my_contract_pdf_body(BooksContext& books, std::string_view,
                                              std::span<const core::Json> args) {
  const EmployeeContract contract = TAVORO_TRY(own_contract(books, argument_at(args, 0), false));
  const HrFile file = TAVORO_TRY(render_contract_text(books, contract.id));
  return serialize_hr_file(file);
}

core::Result<core::Json> acknowledge_contract_body(BooksContext& books, std::string_view,
                                                   std::span<const core::Json> args) {
  TAVORO_TRY(write_transaction(books, [&](BooksContext& inner) -> core::Status {
    const EmployeeContract contract = TAVORO_TRY(own_contract(inner, argument_at(args, 0), true));
    // Set once: a repeat, one the other writer made a moment ago, or an
    // acknowledgement HR recorded, changes nothing.
    if (contract.employee_ack_at) return {};
    return write_contract_self_ack(inner, contract.id);
  }));
  return core::Json(nullptr);
}

}  // namespace

BindingTable hr_contracts_bindings() {
  static constexpr MethodBinding kBindings[] = {
      {"acknowledgeContract", acknowledge_contract_body},
      {"contractPdf", contract_pdf_body},
      {"employeeContracts", employee_contracts_body},
      {"issueContract", issue_contract_body},
      {"markContractSigned", mark_contract_signed_body},
      {"myContractPdf", my_contract_pdf_body},
      {"myContracts", my_contracts_body},
      {"saveContract", save_contract_body},
  };
  return kBindings;
}

}  // namespace tavoro::db
