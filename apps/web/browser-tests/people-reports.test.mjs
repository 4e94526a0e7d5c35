// The people reports in Chromium through the real engine: an empty book, then three
// people of two branches taken on in January 2026 and one of them leaving in
// February, the headcount and turnover over those months and of one branch,
// January's posted pay as staff cost, the register downloaded as CSV, a period that
// ends before it starts refused in the engine's words, and the page 390 px wide.
// Screenshots go to build/web-screenshots/people-reports-*.png.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { test } from "node:test";
import { engineCall, harnessForFile, screenshots, setUpDeviceBook } from "./helpers.mjs";
import { dismissToasts, savedFile } from "./sales-helpers.mjs";

const harness = await harnessForFile();
const shot = screenshots("people-reports");

const person = (id, name, startDate, branch) => ({
  id,
  data: {
    dims: branch ? { branch } : {}, id: null, name, surname: null, otherNames: null, kraPin: "A123456789B", identityNumber: null,
    nssfNumber: `NS-${id}`, shaNumber: null, phone: null, email: null, paymentMethod: { kind: "cash" },
    employmentType: "permanent", frequency: "monthly", startDate, endDate: null, jobTitle: "Shop attendant",
    resident: true, disabilityExemption: false, disabilityExpiry: null, basicPay: 3_000_000, recurringItems: [],
    customFields: {}, active: true,
  },
});

/** People written into the book with their hire events, as a hire leaves them, and exits as the exit records do. */
function seed(businessId, people, exits) {
  const script = `
import json, sqlite3, sys
db = sqlite3.connect(sys.argv[1], timeout=10)
people, exits = json.loads(sys.argv[2]), json.loads(sys.argv[3])
for row in people:
    db.execute("INSERT INTO employees(id,data_json,created_at,updated_at) VALUES(?,?,?,?)", (row["id"], json.dumps(row["data"]), "2026-01-01T00:00:00Z", "2026-01-01T00:00:00Z"))
for row in people:
    db.execute("INSERT INTO employee_events(id,employee_id,kind,effective_date,data_json,actor_id,actor_name,created_at) VALUES(?,?,'hire',?,'{}','owner','Owner','2026-01-01T00:00:00Z')", (f"hire-{row['id']}", row["id"], row["data"]["startDate"]))
for i, (employee, day) in enumerate(exits):
    db.execute("INSERT INTO employee_events(id,employee_id,kind,effective_date,data_json,actor_id,actor_name,created_at) VALUES(?,?,'exit',?,?,'owner','Owner','2026-02-20T00:00:00Z')", (f"exit-{i}", employee, day, json.dumps({"reason": "resignation"})))
db.commit()
`;
  execFileSync("python3", ["-c", script, harness.books.bookPath(businessId), JSON.stringify(people), JSON.stringify(exits)]);
}

async function openReports(name) {
  const { page, businessId } = await setUpDeviceBook(harness, name, "2026-01-01");
  const engine = (method, args = []) => engineCall(harness, businessId, method, args);
  const origin = new URL(page.url()).origin;
  const go = async () => {
    await page.goto(`${origin}/people/reports`, { waitUntil: "load" });
    await page.getByRole("heading", { level: 1, name: "People reports" }).waitFor({ timeout: 20_000 });
  };
  return { page, businessId, engine, go };
}

const card = (page, title) => page.locator("[data-slot=card]").filter({ has: page.getByRole("heading", { level: 2, name: title }) });

async function choosePeriod(page, from, to) {
  await page.getByLabel("From", { exact: true }).fill(from);
  await page.getByLabel("To", { exact: true }).fill(to);
}

test("an empty book reports zeros and a header-only register", async () => {
  const { page, engine, go } = await openReports("Duka Tupu");
  await go();
  await choosePeriod(page, "2026-01-01", "2026-01-31");
  await card(page, "Headcount").getByRole("row", { name: /January 2026 0 0 0/ }).waitFor();
  await card(page, "Staff cost").getByText("No posted pay runs in this period.").waitFor();
  assert.equal(await engine("employeeRegisterCsv", [null]), "staffNumber,name,dateOfBirth,sex,nationality,educationLevel,jobTitle,startDate,endDate,usualPlaceOfWork,basicPay,missingStatutoryNumbers\r\n");
  await shot(page, "empty");
});

test("hires and a leaver month by month, one branch, staff cost, the register downloaded, a bad period refused, and 390 px", async () => {
  const { page, businessId, engine, go } = await openReports("Duka la Watu");
  await engine("setModuleEnabled", ["dimensions", true]);
  const nairobi = (await engine("saveDimension", [{ kind: "branch", code: "NAI", name: "Nairobi" }])).id;
  const mombasa = (await engine("saveDimension", [{ kind: "branch", code: "MSA", name: "Mombasa" }])).id;
  seed(businessId, [person("e-1", "Achieng Otieno", "2026-01-05", nairobi), person("e-2", "Baraka Mwangi", "2026-01-12", nairobi), person("e-3", "Chebet Kiprop", "2026-01-20", mombasa)], [["e-2", "2026-02-13"]]);
  // January's pay run, posted: the staff cost of the three.
  const run = await engine("createPayrollRun", [{ period: "2026-01", frequency: "monthly", payDate: "2026-01-27", kind: "regular" }]);
  await engine("approvePayrollRun", [run.id, null]);
  const january = (await engine("hrStaffCostReport", [{ startDate: "2026-01-01", endDate: "2026-02-28" }])).reduce(
    (sum, row) => ({ gross: sum.gross + row.gross, employerCost: sum.employerCost + row.employerCost }),
    { gross: 0, employerCost: 0 },
  );
  await go();
  await choosePeriod(page, "2026-01-01", "2026-02-28");
  const money = (amount) => `KSh ${(amount / 100).toLocaleString("en-KE")}`;
  await card(page, "Staff cost").getByRole("row", { name: `Total ${money(january.gross)} ${money(january.employerCost - january.gross)} ${money(january.employerCost)}` }).waitFor();
  const headcount = card(page, "Headcount");
  await headcount.getByRole("row", { name: /January 2026 3 3 0/ }).waitFor();
  await headcount.getByRole("row", { name: /February 2026 2 0 1/ }).waitFor();
  // One leaver over an average of two and a half people.
  await card(page, "Turnover").getByRole("row", { name: /February 2026 1 40\.00%/ }).waitFor();
  await shot(page, "months");

  const saved = await savedFile(harness, page.getByRole("button", { name: "Download register (CSV)" }), "employee-register-2026-02-28.csv");
  const csv = saved.toString("utf8").split("\r\n");
  assert.equal(csv.length, 5);
  assert.match(csv[2], /^,Baraka Mwangi,.*,2026-01-12,2026-02-13,,30000\.00,SHA$/);

  // Mombasa alone: Chebet, who joined in January and stayed.
  await dismissToasts(page);
  await page.getByRole("combobox", { name: "Branch" }).click();
  await page.getByRole("option", { name: "Mombasa" }).click();
  await headcount.getByRole("row", { name: /January 2026 1 1 0/ }).waitFor();
  await headcount.getByRole("row", { name: /February 2026 1 0 0/ }).waitFor();
  await card(page, "Staff cost").getByRole("row", { name: /January 2026 Mombasa No department/ }).waitFor();
  assert.equal(await card(page, "Staff cost").getByRole("row", { name: /Nairobi/ }).count(), 0);
  await shot(page, "mombasa");

  await choosePeriod(page, "2026-03-01", "2026-02-01");
  await headcount.getByText("The report start must be before its end").waitFor();
  await shot(page, "bad-period");

  await choosePeriod(page, "2026-01-01", "2026-02-28");
  await page.getByRole("combobox", { name: "Branch" }).click();
  await page.getByRole("option", { name: "All branches" }).click();
  await headcount.getByRole("row", { name: /February 2026 2 0 1/ }).waitFor();
  await dismissToasts(page);
  await page.setViewportSize({ width: 390, height: 844 });
  await shot(page, "months-390");
});
