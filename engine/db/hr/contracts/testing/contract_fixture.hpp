// Written particulars with every statutory item filled in, and a contract
// input around them, for tests that need a contract that reads and saves.
#pragma once

#include <nlohmann/json.hpp>
#include <string_view>

#include "core/json.hpp"

namespace tavoro::db::test_support {

// The keys must stay those the particulars reader knows, since an unknown one refuses the save.
// Pay is 0, which lets a caller without payroll.view save the contract but also counts as missing,
// so a test that wants no warnings must set an amount.
inline core::Json filled_particulars() {
  return core::Json{{"employerName", "Duka Ltd"},
                    {"employerPostalAddress", "P.O. Box 1, Nairobi"},
                    {"employeeName", "Wanjiru Kamau"},
                    {"age", nullptr},
                    {"permanentAddress", "Thika"},
                    {"sex", "female"},
                    {"jobDescription", "Cook"},
                    {"startDate", "2024-01-01"},
                    {"continuousServiceFrom", "2024-01-01"},
                    {"duration", "Permanent"},
                    {"placeOfWork", "Nairobi"},
                    {"hoursOfWork", "45 hours a week"},
                    {"remuneration", 0},
                    {"paymentInterval", "Monthly"},
                    {"leaveTerms", "21 days a year"},
                    {"sicknessTerms", "As the Act provides"},
                    {"pensionTerms", "NSSF"},
                    {"noticeTerms", "One month"},
                    {"collectiveAgreements", core::Json::array()},
                    {"overseasTerms", nullptr},
                    {"writtenProbationClause", nullptr}};
}

// Without an id the save makes a new version, and there is no end date or probation unless a test
// adds them. The start given here sets the contract's own date only: with "2025-01-01", the
// particulars still say 2024-01-01.
inline core::Json contract_input(std::string_view employee_id, std::string_view kind = "permanent",
                                 std::string_view start = "2024-01-01") {
  return core::Json{{"employeeId", employee_id},
                    {"kind", kind},
                    {"startDate", start},
                    {"particulars", filled_particulars()}};
}

}  // namespace tavoro::db::test_support
