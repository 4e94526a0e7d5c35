/*
 * Builds the full payslips behind a list of posted ones, one build per run, and leaves their JSON
 * form to payroll's own serializer.
 */
#include "db/hr/self_service/self_service_reads.hpp"

#include "core/result.hpp"

namespace tavoro::db {

core::Json serialize_payslip_data(const PayslipData& payslip) {
  return serialize_payslip(payslip);
}

core::Result<std::vector<PayslipData>> export_payslips(BooksContext& books,
                                                       std::span<const PostedPayslip> payslips,
                                                       std::string_view employee_id) {
  std::vector<PayslipData> out;
  out.reserve(payslips.size());
  for (const PostedPayslip& posted : payslips) {
    // A failure returns from here and drops the payslips built so far.
    PayslipData payslip = TAVORO_TRY(build_payslip(books, posted.run_id, employee_id));
    out.push_back(std::move(payslip));
  }
  return out;
}

}  // namespace tavoro::db
