// The people reports in Chromium through the real engine: an empty book, then three
// people of two branches taken on in January 2026 and one of them leaving in
// February, the headcount and turnover over those months and of one branch,
// January's posted pay as staff cost, the register downloaded as CSV, a period that
// ends before it starts refused in the engine's words, and the page 390 px wide.
// Screenshots go to build/web-screenshots/people-reports-*.png.
import assert from "node:assert/strict";
import { test } from "node:test";
import { engineCall, harnessForFile, screenshots, setUpDeviceBook } from "./helpers.mjs";
import { dismissToasts, pickDate, savedFile } from "./sales-helpers.mjs";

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

/** The written particulars a hire's first contract carries. */
const particulars = (name, startDate) => ({
  employerName: "Duka la Watu", employerPostalAddress: "P.O. Box 1, Nairobi", employeeName: name, age: null, permanentAddress: "Nairobi", sex: null,
  jobDescription: "Shop attendant", startDate, continuousServiceFrom: startDate, duration: "Permanent", placeOfWork: "Nairobi", hoursOfWork: "45 hours a week",
  remuneration: 3_000_000, paymentInterval: "Monthly", leaveTerms: "21 days a year", sicknessTerms: "As the Act provides", pensionTerms: "NSSF", noticeTerms: "One month",
  collectiveAgreements: [], overseasTerms: null, writtenProbationClause: null,
});

/** Hires each person through the engine, then records the exits given by name: their ids by name. */
async function seed(engine, people, exits) {
  const ids = {};
  for (const { data } of people) {
    const hired = await engine("hireEmployee", [{ employee: data, contract: { kind: "permanent", startDate: data.startDate, particulars: particulars(data.name, data.startDate) } }]);
    ids[data.name] = hired.directory.id;
  }
  for (const [name, day] of exits) {
    await engine("recordEmployeeEvent", [{ employeeId: ids[name], kind: "exit", effectiveDate: day, data: { reason: "resignation" }, note: "" }]);
  }
  return ids;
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
  const choice = page.locator("[data-slot=report-choice]");
  await pickDate(page, choice, "From", from);
  await pickDate(page, choice, "To", to);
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
  const { page, engine, go } = await openReports("Duka la Watu");
  await engine("setModuleEnabled", ["dimensions", true]);
  const nairobi = (await engine("saveDimension", [{ kind: "branch", code: "NAI", name: "Nairobi" }])).id;
  const mombasa = (await engine("saveDimension", [{ kind: "branch", code: "MSA", name: "Mombasa" }])).id;
  await seed(engine, [person("e-1", "Achieng Otieno", "2026-01-05", nairobi), person("e-2", "Baraka Mwangi", "2026-01-12", nairobi), person("e-3", "Chebet Kiprop", "2026-01-20", mombasa)], [["Baraka Mwangi", "2026-02-13"]]);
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
