// Employees written into a book file as the HR save stores them: nothing the engine serves
// writes an employee's record yet, so the payroll tests put them there themselves.
import { execFileSync } from "node:child_process";

const MPESA = { kind: "mpesa", number: "0712345678" };

/** `people`: [id, name, basic pay in cents, KRA PIN or null, { paymentMethod (M-PESA if left out), identityNumber }]. */
export function seedEmployees(harness, businessId, people) {
  const rows = people.map(([id, name, basicPay, kraPin, { paymentMethod = MPESA, identityNumber = null } = {}]) => ({
    id,
    data: {
      dims: {}, id: null, name, surname: null, otherNames: null, kraPin, identityNumber,
      nssfNumber: kraPin ? `NS-${id}` : null, shaNumber: kraPin ? `SHA-${id}` : null, phone: null, email: null,
      paymentMethod, employmentType: "permanent", frequency: "monthly",
      startDate: "2026-01-01", endDate: null, jobTitle: "Shop attendant", resident: true, disabilityExemption: false,
      disabilityExpiry: null, basicPay, recurringItems: [], customFields: {}, active: true,
    },
  }));
  const script = `
import json, sqlite3, sys
db = sqlite3.connect(sys.argv[1], timeout=10)
for row in json.loads(sys.argv[2]):
    db.execute("INSERT INTO employees(id,data_json,created_at,updated_at) VALUES(?,?,?,?)", (row["id"], json.dumps(row["data"]), "2026-01-01T00:00:00Z", "2026-01-01T00:00:00Z"))
db.commit()
`;
  execFileSync("python3", ["-c", script, harness.books.bookPath(businessId), JSON.stringify(rows)]);
}

/** New bank or M-PESA details of an employee, made by someone else and waiting for a second person, as HR records them. */
export function seedHeldPayDetails(harness, businessId, employeeId) {
  const script = `
import sqlite3, sys
db = sqlite3.connect(sys.argv[1], timeout=10)
db.execute("INSERT INTO pay_detail_changes(id,employee_id,source,changed_by,changed_at) VALUES(?,?,?,?,?)", ("pdc-" + sys.argv[2], sys.argv[2], "hr", "user-hr-clerk", "2026-01-02T00:00:00Z"))
db.commit()
`;
  execFileSync("python3", ["-c", script, harness.books.bookPath(businessId), employeeId]);
}
