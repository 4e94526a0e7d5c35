// A set-up book's home screen in Chromium through the real engine: the owner's
// view of a Kenyan book with its modules as set up, and the simple view once the
// bigger modules are off. Screenshots go to build/web-screenshots/home-*.png.
import assert from "node:assert/strict";
import { mkdirSync } from "node:fs";
import path from "node:path";
import { test } from "node:test";
import { REPO_ROOT } from "../../../tools/web-harness/paths.mjs";
import { DEVICE_BOOK_VIEWPORT, engineCall, fullPageShot, harnessForFile, pageOnSetUpBook } from "./helpers.mjs";

const SHOTS = path.join(REPO_ROOT, "build", "web-screenshots");
// Nairobi's date, which is the Kenyan book's today.
const TODAY = new Date(Date.now() + 3 * 3_600_000).toISOString().slice(0, 10);
const MONTH_START = `${TODAY.slice(0, 8)}01`;

const harness = await harnessForFile();
mkdirSync(SHOTS, { recursive: true });

const engine = (businessId, method, args) => engineCall(harness, businessId, method, args);

// Sets a new business's book up in the engine and records some money, then
// opens the app on it, onto its home screen.
async function openSetUpBook(prepare) {
  const { page, businessId } = await pageOnSetUpBook(harness, "/", {
    name: "Duka la Amani",
    startDate: `${TODAY.slice(0, 4)}-01-01`,
    viewport: DEVICE_BOOK_VIEWPORT,
    prepare: async (call, businessId) => {
      const accounts = await call("listAccounts");
      const role = (name) => accounts.find((account) => account.role === name).id;
      const income = accounts.find((account) => account.type === "income").id;
      const expense = accounts.find((account) => account.type === "expense" && /rent/i.test(account.name)).id;
      const record = (direction, amount, moneyAccountId, categoryAccountId, date, memo) =>
        call("recordMoney", [{ direction, amount, moneyAccountId, categoryAccountId, date, memo }]);
      await record("in", 4_500_000, role("mobileMoney"), income, MONTH_START, "Sales, first week");
      await record("in", 1_250_000, role("cash"), income, TODAY, "Counter sales");
      await record("out", 1_800_000, role("bank"), expense, MONTH_START, "Shop rent");
      await prepare?.(businessId);
    },
  });
  await page.waitForSelector('[data-lens] [data-tile="moneyNow"]', { timeout: 20_000 });
  return { page, businessId };
}

test("the owner's home of a set-up book shows the frame and the owner's cards", async () => {
  const { page, businessId } = await openSetUpBook();
  assert.equal(await page.getAttribute("[data-lens]", "data-lens"), "owner");
  const sidebar = await page.locator('nav[aria-label="Main"]').innerText();
  for (const label of ["Home", "Money in & out", "Invoices", "People", "Payroll", "Reports", "Assistant", "Settings"]) {
    assert.ok(sidebar.includes(label), `the sidebar shows ${label}`);
  }
  assert.ok(!sidebar.includes("Fixed assets"), "assets are off in a new Kenyan book");
  // The work queue is drawn once the reads it counts have answered, after the money card.
  await page.locator("[data-lens]").getByText("Needs you today", { exact: true }).waitFor({ timeout: 20_000 });
  const home = await page.locator("[data-lens]").innerText();
  assert.match(home, /Good (morning|afternoon|evening)/);
  assert.match(home, /Duka la Amani/);
  assert.match(home, /Cash now/i);
  assert.match(home, /Needs you today/);
  assert.match(home, /Recent/);
  assert.match(home, /Shop rent/);
  await fullPageShot(page, path.join(SHOTS, "home-owner.png"));

  // The palette finds pages and the engine's records.
  await page.keyboard.press("Control+k");
  await page.locator('input[aria-label="Search"]').fill("rent");
  await page.waitForSelector('[role="group"][aria-label="Transactions"]', { timeout: 10_000 });
  await page.screenshot({ path: path.join(SHOTS, "home-palette.png") });
  await page.keyboard.press("Escape");

  // The theme control switches the page and keeps the choice.
  await page.locator('button[aria-label^="Theme:"]').click();
  await page.getByRole("menuitemradio", { name: "Dark" }).click();
  assert.equal(await page.evaluate(() => globalThis.document.documentElement.className), "dark");
  assert.equal(await page.evaluate(() => localStorage.getItem("tavoro-theme")), "dark");
  await fullPageShot(page, path.join(SHOTS, "home-owner-dark.png"));

  const asked = new Set(
    harness.host.calls.filter((call) => call.command === "db_request").map((call) => call.args?.method),
  );
  assert.ok(asked.has("counts") && asked.has("searchAll"), "the page's reads were recorded");
  // The page asks the engine only what it serves.
  asked.delete("status");
  const unknown = [];
  for (const method of asked) {
    const reply = await harness.books.request(businessId, method, []);
    if (reply.ok === false && reply.message === "Unknown database request") unknown.push(method);
  }
  assert.deepEqual(unknown, []);
  assert.deepEqual(page.problems, []);
});

test("a device book with the bigger modules off shows the simple home", async () => {
  const { page } = await openSetUpBook(async (businessId) => {
    for (const module of ["self_service", "final_dues", "payroll", "hr"]) {
      await engine(businessId, "setModuleEnabled", [module, false]);
    }
  });
  assert.equal(await page.getAttribute("[data-lens]", "data-lens"), "simple");
  const sidebar = await page.locator('nav[aria-label="Main"]').innerText();
  assert.ok(!sidebar.includes("People") && !sidebar.includes("Payroll"), "people and payroll are off");
  await fullPageShot(page, path.join(SHOTS, "home-simple.png"));

  await page.setViewportSize({ width: 390, height: 844 });
  await page.waitForSelector('nav[aria-label="Quick navigation"]');
  const bar = await page.locator('nav[aria-label="Quick navigation"]').innerText();
  assert.ok(bar.includes("Home") && bar.includes("More"));
  await fullPageShot(page, path.join(SHOTS, "home-simple-small.png"));
  assert.deepEqual(page.problems, []);
});

test("Needs you today lists the statement lines waiting and the bills due, where it said all clear", async () => {
  const { page } = await openSetUpBook(async (businessId) => {
    const accounts = await engine(businessId, "listAccounts");
    const code = (wanted) => accounts.find((account) => account.code === wanted).id;
    const lines = Array.from({ length: 72 }, (_, n) => ({ date: MONTH_START, description: `M-PESA payment ${n + 1}`, amount: -(n + 1) * 1_000, source: "mpesa.csv" }));
    await engine(businessId, "importStatement", [{ lines, moneyAccountId: code("1010"), sourceFileName: "mpesa.csv", sourceHash: "home-72" }]);
    const supplier = await engine(businessId, "upsertContact", [{ kind: "supplier", name: "Unga Millers" }]);
    const bill = await engine(businessId, "createBill", [
      { contactId: supplier.id, issueDate: MONTH_START, dueDate: TODAY, lines: [{ accountId: code("5000"), description: "Maize flour", quantity: 2, unitPrice: 150_000, taxClass: "exempt", taxRateBps: 0 }] },
    ]);
    await engine(businessId, "issueBill", [bill.id]);
  });
  const needs = page.locator('[data-tile="needs"]');
  await needs.getByText("72 imported transactions need a category").waitFor({ timeout: 20_000 });
  assert.match(await needs.locator("li", { hasText: "1 bill due this week" }).innerText(), /KSh 3,000/);
  assert.equal(await needs.getByText("All clear. Nothing needs you today.").count(), 0);
  // The review screen is built, so its row leads there.
  await needs.getByRole("link", { name: /imported transactions/ }).waitFor();
  await page.locator('[data-tile="comingUp"]').getByText("Bills due · 1").waitFor();
  await fullPageShot(page, path.join(SHOTS, "home-needs.png"));
  assert.deepEqual(page.problems, []);
});

test("with two branches the home offers the branch picker and the branches across the business, and a branch narrows the cards", async () => {
  const { page } = await openSetUpBook(async (businessId) => {
    await engine(businessId, "setModuleEnabled", ["dimensions", true]);
    await engine(businessId, "saveDimension", [{ kind: "branch", code: "BR01", name: "Westlands" }]);
    const thika = await engine(businessId, "saveDimension", [{ kind: "branch", code: "BR02", name: "Thika" }]);
    const accounts = await engine(businessId, "listAccounts");
    const code = (wanted) => accounts.find((account) => account.code === wanted).id;
    await engine(businessId, "recordMoney", [
      { direction: "in", amount: 300_000, moneyAccountId: code("1000"), categoryAccountId: code("4000"), date: TODAY, memo: "Thika counter", dims: { branch: thika.id } },
    ]);
  });
  const picker = page.getByRole("combobox", { name: "Branch" });
  await picker.waitFor({ timeout: 20_000 });
  const across = page.locator('[data-tile="across"]');
  await across.getByRole("heading", { name: "Branches" }).or(across.getByText("Branches", { exact: true })).first().waitFor();
  const rows = await across.locator("tbody th").allInnerTexts();
  assert.deepEqual(rows.slice(0, 2), ["Westlands", "Thika"]);
  assert.ok(rows.includes("Unassigned"), "what was recorded before the branches came has none");
  await fullPageShot(page, path.join(SHOTS, "home-branches.png"));

  // Thika holds only its counter takings: the cash card narrows to them.
  await picker.click();
  await page.getByRole("option", { name: "Thika", exact: true }).click();
  const cash = page.locator('[data-tile="moneyNow"]');
  await cash.getByText("KSh 3,000", { exact: true }).first().waitFor({ timeout: 10_000 });
  assert.equal(await page.evaluate(() => Object.keys(localStorage).some((key) => key.startsWith("tavoro.home.branch:"))), true);
  await across.getByRole("button", { name: "Thika" }).click();
  await page.getByRole("combobox", { name: "Branch" }).getByText("All branches").waitFor();
  assert.deepEqual(page.problems, []);
});

const addDays = (day, days) => new Date(Date.parse(`${day}T00:00:00Z`) + days * 86_400_000).toISOString().slice(0, 10);
const particulars = (name, startDate) => ({
  employerName: "Duka la Amani", employerPostalAddress: "P.O. Box 1, Nairobi", employeeName: name, age: null, permanentAddress: "Nairobi", sex: null,
  jobDescription: "Shop attendant", startDate, continuousServiceFrom: startDate, duration: "Fixed term", placeOfWork: "Nairobi", hoursOfWork: "45 hours a week",
  remuneration: 3_000_000, paymentInterval: "Monthly", leaveTerms: "21 days a year", sicknessTerms: "As the Act provides", pensionTerms: "NSSF", noticeTerms: "One month",
  collectiveAgreements: [], overseasTerms: null, writtenProbationClause: null,
});
const hire = (name, startDate, contract) => ({
  employee: {
    dims: {}, id: null, name, surname: null, otherNames: null, kraPin: null, identityNumber: null, nssfNumber: null, shaNumber: null, phone: null, email: null,
    paymentMethod: { kind: "cash" }, employmentType: "permanent", frequency: "monthly", startDate, endDate: null, jobTitle: "Shop attendant", resident: true,
    disabilityExemption: false, disabilityExpiry: null, basicPay: 3_000_000, recurringItems: [], customFields: {}, active: true,
  },
  contract: { kind: "permanent", startDate, particulars: particulars(name, startDate), ...contract },
});

test("Needs you today and Coming up name the people whose contract or probation ends soon", async () => {
  const contractEnd = addDays(TODAY, 5);
  const { page } = await openSetUpBook(async (businessId) => {
    const started = addDays(TODAY, -200);
    await engine(businessId, "hireEmployee", [hire("Achieng Otieno", started, { kind: "fixed_term", endDate: contractEnd })]);
    await engine(businessId, "hireEmployee", [hire("Kamau Njoroge", addDays(TODAY, -80), { probationMonths: 3 })]);
  });
  const needs = page.locator('[data-tile="needs"]');
  const day = (date) => new Date(`${date}T00:00:00Z`).toLocaleDateString("en-KE", { day: "numeric", month: "short", timeZone: "UTC" });
  await needs.getByText(`Achieng Otieno: Contract ends ${day(contractEnd)}`).waitFor({ timeout: 20_000 });
  await needs.getByText(/^Kamau Njoroge: Probation ends \d+ \w+$/).waitFor();
  assert.equal(await needs.getByRole("link", { name: /Achieng Otieno: Contract ends/ }).getAttribute("href"), "/payroll?tab=employees");
  const coming = page.locator('[data-tile="comingUp"]');
  await coming.getByText("Contract ends · Achieng Otieno").waitFor();
  await coming.getByText("Probation ends · Kamau Njoroge").waitFor();
  await fullPageShot(page, path.join(SHOTS, "home-people.png"));
  await page.setViewportSize({ width: 390, height: 844 });
  await needs.getByText(`Achieng Otieno: Contract ends ${day(contractEnd)}`).waitFor();
  await fullPageShot(page, path.join(SHOTS, "home-people-small.png"));
  // Every people read is one the owner may make: nothing was refused.
  assert.deepEqual(page.problems, []);
});
