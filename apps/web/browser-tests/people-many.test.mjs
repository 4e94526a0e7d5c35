// The people screens on a book of 500 people in Chromium through the real engine: the
// directory a page at a time with its tasks, checklists and reminders, a profile with its contract and
// tasks, the reports over two years of one branch, the compliance duties of a business
// that size, the policies and change requests, and Home's people card, at 1360 and 390 px.
// The 500 are hired through the engine (each with a contract and the onboarding
// checklist) and twenty of them let go. Screenshots go to
// build/web-screenshots/people-many-*.png.
import assert from "node:assert/strict";
import { test } from "node:test";
import { engineCall, harnessForFile, screenshots, setUpDeviceBook } from "./helpers.mjs";
import { pickDate } from "./sales-helpers.mjs";

const harness = await harnessForFile();
const shot = screenshots("people-many");
const PEOPLE = 500;
const FIRST = ["Wanjiru", "Otieno", "Achieng", "Kamau", "Chebet", "Mwangi", "Njeri"];
const LAST = ["Kamau", "Odhiambo", "Mutua", "Wafula", "Kiprop"];

const nameOf = (n) => `${FIRST[n % FIRST.length]} ${LAST[n % LAST.length]} ${n}`;
const startOf = (n) => new Date(Date.UTC(2025, 0, 1 + (n % 400))).toISOString().slice(0, 10);

const record = (n, branch) => ({
  dims: { branch }, id: null, name: nameOf(n), surname: null, otherNames: null, kraPin: null, identityNumber: null,
  nssfNumber: null, shaNumber: null, phone: null, email: null, paymentMethod: { kind: "cash" },
  employmentType: "permanent", frequency: "monthly", startDate: startOf(n), endDate: null, jobTitle: n % 3 ? "Shop attendant" : "Cashier",
  resident: true, disabilityExemption: false, disabilityExpiry: null, basicPay: 2_500_000 + n * 100, recurringItems: [],
  customFields: {}, active: true,
});

const particulars = (n) => ({
  employerName: "Duka Kubwa", employerPostalAddress: "P.O. Box 1, Nairobi", employeeName: nameOf(n), age: null, permanentAddress: "Nairobi", sex: null,
  jobDescription: "Shop attendant", startDate: startOf(n), continuousServiceFrom: startOf(n), duration: "Permanent", placeOfWork: "Nairobi",
  hoursOfWork: "45 hours a week", remuneration: 2_500_000 + n * 100, paymentInterval: "Monthly", leaveTerms: "21 days a year",
  sicknessTerms: "As the Act provides", pensionTerms: "NSSF", noticeTerms: "One month", collectiveAgreements: [], overseasTerms: null, writtenProbationClause: null,
});

test("a book of 500 people: the directory, a profile, the reports, compliance and Home, at 1360 and 390 px", async () => {
  const { page, businessId } = await setUpDeviceBook(harness, "Duka Kubwa", "2025-01-01");
  const engine = (method, args = []) => engineCall(harness, businessId, method, args);
  await engine("setModuleEnabled", ["dimensions", true]);
  const branches = [(await engine("saveDimension", [{ kind: "branch", code: "NAI", name: "Nairobi" }])).id, (await engine("saveDimension", [{ kind: "branch", code: "MSA", name: "Mombasa" }])).id];
  const ids = [];
  for (let n = 0; n < PEOPLE; n++) {
    const hired = await engine("hireEmployee", [{ employee: record(n, branches[n % 2]), contract: { kind: "permanent", startDate: startOf(n), particulars: particulars(n) } }]);
    ids.push(hired.directory.id);
  }
  for (let n = 0; n < PEOPLE; n += 25) {
    await engine("recordEmployeeEvent", [{ employeeId: ids[n], kind: "exit", effectiveDate: "2026-06-30", data: { reason: "resignation" }, note: "" }]);
  }
  const origin = new URL(page.url()).origin;
  const go = async (path, heading) => {
    await page.goto(`${origin}${path}`, { waitUntil: "load" });
    await page.getByRole("heading", { level: 1, name: heading }).waitFor({ timeout: 30_000 });
  };

  // The directory: the 480 in service fifty at a time, their open onboarding tasks and the reminders.
  await go("/people", "People");
  await page.getByText("First 50 people").waitFor({ timeout: 30_000 });
  await page.getByRole("button", { name: "Show more" }).click();
  await page.getByText("First 100 people").waitFor({ timeout: 30_000 });
  const firstPage = await engine("employeeDirectory", [{ status: "active" }, { offset: 0, limit: 50 }]);
  assert.deepEqual([firstPage.rows.length, firstPage.nextOffset], [50, 50]);
  // Each card shows the first few of its thousands and the way to the rest.
  const tasks = page.getByRole("region", { name: "HR tasks" });
  await tasks.getByRole("button", { name: /^\d+ more$/ }).waitFor();
  assert.equal(await tasks.getByRole("listitem").count(), 10);
  const reminders = page.getByRole("region", { name: "Reminders" });
  await reminders.getByRole("button", { name: /^\d+ more$/ }).waitFor();
  await shot(page, "directory");
  await page.getByRole("searchbox", { name: "Search people" }).fill(nameOf(3));
  await page.getByRole("table").getByRole("link", { name: nameOf(3), exact: true }).click();

  // One person's profile: the contract the hire drafted and the onboarding tasks.
  await page.getByRole("heading", { level: 1, name: nameOf(3) }).waitFor({ timeout: 30_000 });
  await page.getByRole("region", { name: "Contracts" }).getByText("Version 1").waitFor();
  await shot(page, "profile");

  // The reports over the two years, all branches and then Mombasa alone.
  await go("/people/reports", "People reports");
  const choice = page.locator("[data-slot=report-choice]");
  await pickDate(page, choice, "From", "2025-01-01");
  await pickDate(page, choice, "To", "2026-12-31");
  const headcount = page.locator("[data-slot=card]").filter({ has: page.getByRole("heading", { level: 2, name: "Headcount" }) });
  await headcount.getByRole("row", { name: /July 2026 480 0 0/ }).waitFor({ timeout: 30_000 });
  await headcount.getByRole("row", { name: /June 2026 500 0 20/ }).waitFor();
  await shot(page, "reports");
  const report = await engine("hrHeadcountReport", [{ startDate: "2026-06-01", endDate: "2026-06-30", dims: { branch: branches[1] } }]);
  assert.deepEqual([report[0].headcount, report[0].leavers], [250, 10]);

  // Compliance: a business of this size owes the duties that start at 20 people.
  await go("/people/compliance", "Compliance");
  await page.getByText("No compliance records yet").waitFor({ timeout: 30_000 });
  await page.locator("[data-slot=skeleton]").first().waitFor({ state: "detached", timeout: 30_000 });
  await shot(page, "compliance");
  const duties = await engine("hrCompliance", [null]);
  assert.ok(duties.headcount >= 480, `headcount ${duties.headcount}`);

  await go("/people/policies", "Policies");
  await go("/people/requests", "Change requests");
  await go("/", /Good (morning|afternoon|evening)/);
  await page.getByText("480 people employed").waitFor({ timeout: 30_000 });
  await shot(page, "home");

  await page.setViewportSize({ width: 390, height: 844 });
  await go("/people", "People");
  await page.getByRole("list", { name: "People" }).getByText("Achieng Kamau 135").waitFor({ timeout: 30_000 });
  await shot(page, "directory-390");
  await go("/people/reports", "People reports");
  await shot(page, "reports-390");
});
