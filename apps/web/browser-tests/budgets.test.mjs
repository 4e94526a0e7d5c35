// The budget screens in Chromium through the real engine: an empty book (the module off,
// then on, and the home step that leads here), a budget made from last year's actuals,
// figures typed into the grid, a spread, approval, a note on an approved change, a new
// revision, the report against the books and the remaining budget of a branch, the CSV
// export, template and an import with a bad row, and the pages 390 px wide.
// Screenshots go to build/web-screenshots/budgets-*.png.
import assert from "node:assert/strict";
import { test } from "node:test";
import { engineCall, harnessForFile, screenshots, setUpDeviceBook, waitUntil } from "./helpers.mjs";

const harness = await harnessForFile();
const shot = screenshots("budgets");
// Nairobi's date, which is the Kenyan book's today; the book's year starts on 1 January.
const TODAY = new Date(Date.now() + 3 * 3_600_000).toISOString().slice(0, 10);
const YEAR = Number(TODAY.slice(0, 4));
const LAST = YEAR - 1;
const month = (year, m) => `${year}-${String(m).padStart(2, "0")}`;
const monthName = (m) => new Date(Date.UTC(2000, m - 1, 1)).toLocaleString("en-GB", { month: "long", timeZone: "UTC" });

async function openBook(name, prepare) {
  const { page, businessId } = await setUpDeviceBook(harness, name, `${LAST}-01-01`);
  const engine = (method, args = []) => engineCall(harness, businessId, method, args);
  await prepare?.(engine);
  return { page, engine, origin: new URL(page.url()).origin };
}

async function goTo(page, origin, path, heading) {
  await page.goto(`${origin}${path}`, { waitUntil: "load" });
  await page.getByRole("heading", { level: 1, name: heading }).waitFor({ timeout: 20_000 });
}

const dialog = (page) => page.getByRole("dialog");
const cell = (page, account, m, year = YEAR) => page.getByRole("textbox", { name: `${account}, ${monthName(m)} ${year}`, exact: true });

async function seedBooks(engine) {
  await engine("setModuleEnabled", ["budgets", true]);
  await engine("setModuleEnabled", ["dimensions", true]);
  const nairobi = (await engine("saveDimension", [{ kind: "branch", code: "NAI", name: "Nairobi" }])).id;
  const accounts = await engine("listAccounts");
  const id = (code) => accounts.find((account) => account.code === code).id;
  const post = (date, memo, debit, credit, amount, branch) =>
    engine("postEntry", [
      { date, memo, source: "manual", lines: [{ accountId: id(debit), amount }, { accountId: id(credit), amount: -amount }] },
      ...(branch ? [{ branch }] : []),
    ]);
  // Last year: sales in January and February, rent in March.
  await post(`${LAST}-01-15`, "January takings", "1000", "4000", 5_000_000, nairobi);
  await post(`${LAST}-02-15`, "February takings", "1000", "4000", 1_000_000);
  await post(`${LAST}-03-01`, "March rent", "6000", "1000", 2_000_000);
  // This year: sales in January.
  await post(`${YEAR}-01-20`, "This January's takings", "1000", "4000", 4_000_000, nairobi);
  await post(`${YEAR}-01-21`, "This January's rent", "6000", "1000", 2_500_000);
  return { nairobi, id };
}

test("an empty book: the module off, then no budgets yet, and the home step that leads here", async () => {
  const { page, engine, origin } = await openBook("Duka la Mipango");
  await goTo(page, origin, "/budgets/", "Budgets");
  await page.getByText("Budgets is off.").waitFor();
  await shot(page, "off");

  // A business with a team sees the budget among its first steps once the module is on.
  await engine("setModuleEnabled", ["budgets", true]);
  await engine("setMeta", ["setup.profile", JSON.stringify({ size: "small" })]);
  await goTo(page, origin, "/", /./);
  await page.getByText("Create a budget").waitFor({ timeout: 20_000 });
  await shot(page, "home-step");
  await page.getByText("Create a budget").locator("xpath=..").getByRole("button", { name: "Create" }).click();
  await page.waitForURL((url) => url.pathname.startsWith("/budgets"));
  await page.getByText("No budgets yet").waitFor();
  await shot(page, "empty");
  // A revision that does not exist says so and leads back.
  await page.goto(`${origin}/budgets/no-such-budget`, { waitUntil: "load" });
  await page.getByText("Budget not found").waitFor({ timeout: 20_000 });
  await page.getByRole("link", { name: "Budgets", exact: true }).last().click();
  await page.getByText("No budgets yet").waitFor();
  assert.deepEqual(page.problems, []);
});

test("a budget from last year's actuals: figures typed, a spread, approval, a noted change, a new revision and the report", async () => {
  const { page, engine, origin } = await openBook("Duka la Bajeti", seedBooks);
  await goTo(page, origin, "/budgets/", "Budgets");
  await page.getByText("No budgets yet").waitFor();
  await page.getByRole("button", { name: "New budget" }).first().click();
  await dialog(page).getByRole("heading", { name: "New budget" }).waitFor();
  assert.equal(await dialog(page).getByLabel("Name").inputValue(), "Operating budget");
  assert.equal(await dialog(page).getByRole("radio", { name: "Last year's actuals" }).isChecked(), true);
  assert.equal(await dialog(page).getByRole("radio", { name: "Last year's budget" }).isDisabled(), true);
  await dialog(page).getByLabel("Change").fill("12.345");
  await dialog(page).getByRole("button", { name: "Create budget" }).click();
  await dialog(page).getByText("Enter a percentage like 5 or -10.").waitFor();
  await dialog(page).getByLabel("Change").fill("10");
  await shot(page, "create");
  await dialog(page).getByRole("button", { name: "Create budget" }).click();
  await page.waitForURL((url) => /\/budgets\/[^/]+$/.test(url.pathname));
  await page.getByRole("heading", { level: 1, name: /Operating budget/ }).waitFor({ timeout: 20_000 });

  // Last year's sales and rent, ten per cent up, fill their months.
  assert.equal(await cell(page, "Sales", 1).inputValue(), "55,000");
  assert.equal(await cell(page, "Sales", 2).inputValue(), "11,000");
  assert.equal(await cell(page, "Rent", 3).inputValue(), "22,000");
  assert.equal(await cell(page, "Rent", 4).inputValue(), "");
  await shot(page, "editor");

  // Typing: Enter moves down, an unreadable entry is marked and not applied, Ctrl+S saves.
  await cell(page, "Rent", 4).fill("22,000");
  await cell(page, "Rent", 4).press("ArrowRight");
  await cell(page, "Rent", 5).fill("abc");
  await cell(page, "Rent", 5).press("Enter");
  assert.equal(await cell(page, "Rent", 5).getAttribute("aria-invalid"), "true");
  await cell(page, "Rent", 5).fill("");
  await cell(page, "Rent", 5).press("Tab");
  await page.getByText("Unsaved changes").waitFor();
  // Leaving with unsaved figures asks first; staying keeps them.
  await page.getByRole("link", { name: "Budgets", exact: true }).last().click();
  const leave = page.getByRole("dialog", { name: "Leave without saving?" });
  await leave.getByRole("button", { name: "Stay" }).click();
  await leave.waitFor({ state: "hidden" });
  assert.equal(await cell(page, "Rent", 4).inputValue(), "22,000");
  await page.keyboard.press("Control+s");
  await page.getByText("Saved", { exact: true }).waitFor();
  await page.getByText("Unsaved changes").waitFor({ state: "detached" });
  let [budget] = await engine("budgets");
  const rentId = (await engine("listAccounts")).find((account) => account.code === "6000").id;
  const rent = budget.lines.filter((line) => line.accountId === rentId);
  assert.deepEqual(rent.map((line) => [line.month, line.amount]).sort(), [[month(YEAR, 3), 2_200_000], [month(YEAR, 4), 2_200_000]]);
  assert.ok(budget.lines.every((line) => line.amount !== 0), "zero lines are never sent");

  // Spreading a year evenly, and like last year's sales. An unsaved figure is saved first.
  await cell(page, "Water", 2).fill("700");
  await cell(page, "Water", 2).press("Enter");
  await page.getByText("Unsaved changes").waitFor();
  await page.getByRole("button", { name: "Spread a year: Transport & fuel" }).click();
  await dialog(page).getByLabel("Amount for the year").fill("1,000");
  await dialog(page).getByRole("button", { name: "Spread" }).click();
  await dialog(page).waitFor({ state: "hidden" });
  // A thousand over twelve months: running shares truncated to whole cents.
  assert.equal(await cell(page, "Transport & fuel", 1).inputValue(), "83.33");
  assert.equal(await cell(page, "Transport & fuel", 3).inputValue(), "83.34");
  await page.getByText("Unsaved changes").waitFor({ state: "detached" });
  const waterId = (await engine("listAccounts")).find((account) => account.code === "6210").id;
  assert.deepEqual(
    (await engine("budgets"))[0].lines.filter((line) => line.accountId === waterId).map((line) => [line.month, line.amount]),
    [[month(YEAR, 2), 70_000]],
  );
  await page.getByRole("button", { name: "Spread a year: Sales" }).click();
  assert.equal(await dialog(page).getByLabel("Amount for the year").inputValue(), "66,000.00");
  await dialog(page).getByLabel("Amount for the year").fill("120,000");
  await dialog(page).getByRole("radio", { name: "Like last year" }).check();
  await shot(page, "spread");
  await dialog(page).getByRole("button", { name: "Spread" }).click();
  await dialog(page).waitFor({ state: "hidden" });
  assert.equal(await cell(page, "Sales", 1).inputValue(), "100,000");
  assert.equal(await cell(page, "Sales", 2).inputValue(), "20,000");
  assert.equal(await cell(page, "Sales", 3).inputValue(), "");

  // Approval, then a change that needs its note.
  await page.getByRole("button", { name: "Approve" }).click();
  await page.getByRole("dialog", { name: "Approve this budget?" }).getByRole("button", { name: "Approve" }).click();
  await page.getByText("Approved", { exact: true }).first().waitFor();
  await page.getByText("Changes to an approved budget need a note.").waitFor();
  await cell(page, "Rent", 1).fill("30,000");
  await cell(page, "Rent", 1).press("Enter");
  await page.getByRole("button", { name: "Save", exact: true }).click();
  const why = page.getByRole("dialog", { name: "Why is the approved budget changing?" });
  await why.getByRole("button", { name: "Save" }).click();
  await why.getByText("Add a short note.").waitFor();
  await why.getByLabel("Note").fill("Rent went up in January");
  await shot(page, "note");
  await why.getByRole("button", { name: "Save" }).click();
  await why.waitFor({ state: "hidden" });
  [budget] = await engine("budgets");
  assert.equal(budget.status, "approved");
  assert.equal(budget.approvalEpoch, 1);
  assert.equal(budget.note, "Rent went up in January");
  await page.getByText(/v1 · Rent went up in January/).waitFor();

  // A new revision opens as a draft; the old one says a newer one exists.
  await page.getByRole("button", { name: "Revisions and files" }).click();
  await page.getByRole("menuitem", { name: "New revision" }).click();
  await page.getByText(/FY \d{4} · v2/).waitFor();
  await page.goBack();
  await page.getByText("A newer revision exists.").waitFor();
  await shot(page, "newer");
  await page.getByRole("link", { name: "Open it" }).click();
  await page.getByText(/FY \d{4} · v2/).waitFor();

  await goTo(page, origin, "/budgets/", "Budgets");
  const row = page.getByRole("row", { name: /Operating budget/ });
  await row.getByText("v2 · 2 revisions · Approved v1").waitFor();
  await row.getByText("Draft").waitFor();
  await shot(page, "list");

  // The report: the approved v1 over the year to date, by section, variances coloured.
  await page.getByRole("tab", { name: "Budget vs actual" }).click();
  await page.waitForURL((url) => url.search.includes("view=report"));
  const report = page.getByRole("table", { name: "Budget vs actual" });
  await report.waitFor();
  const salesRow = report.getByRole("row").filter({ hasText: /^4000/ });
  const rentRow = report.getByRole("row").filter({ hasText: /^6000/ });
  await page.getByRole("combobox", { name: "Period" }).click();
  await page.getByRole("option", { name: "Full year" }).click();
  await salesRow.getByText("120,000").waitFor();
  // Sales are under budget (bad for income); rent under too (good for an expense).
  assert.equal(await salesRow.locator("[data-tone]").getAttribute("data-tone"), "bad");
  assert.equal(await rentRow.locator("[data-tone]").getAttribute("data-tone"), "good");
  assert.match(await salesRow.innerText(), /−80,000/);
  assert.match(await salesRow.innerText(), /−66.7%|−67%/);
  await shot(page, "report");
  // The draft revision says its figures may still change.
  await page.getByRole("combobox", { name: "Budget", exact: true }).click();
  await page.getByRole("option", { name: /v2 \(draft\)/ }).click();
  await page.getByText("This revision is a draft: the figures may still change before it is approved.").waitFor();
  assert.deepEqual(page.problems, []);
});

test("a branch's figures, its remaining budget, the CSV files, an import refused for a bad row, and 390 px wide", async () => {
  let ids;
  const { page, engine, origin } = await openBook("Duka la Matawi", async (engine) => {
    ids = await seedBooks(engine);
  });
  const made = await engine("createBudget", [{ name: "Branch plan", year: YEAR }]);
  await goTo(page, origin, `/budgets/${made.id}`, /Branch plan/);

  // The Nairobi branch's own figures for January.
  await page.getByRole("combobox", { name: "Branch" }).click();
  await page.getByRole("option", { name: "Nairobi" }).click();
  await cell(page, "Sales", 1).fill("30,000");
  await cell(page, "Sales", 1).press("Enter");
  await page.getByRole("combobox", { name: "Branch" }).click();
  await page.getByRole("option", { name: "Whole business" }).click();
  await cell(page, "Rent", 1).fill("20,000");
  await cell(page, "Rent", 1).press("Enter");
  await page.getByText("All branches").first().waitFor();
  await shot(page, "branch");
  await page.getByRole("button", { name: "Approve" }).click();
  await page.getByRole("dialog", { name: "Approve this budget?" }).getByRole("button", { name: "Approve" }).click();
  await page.getByText("Changes to an approved budget need a note.").waitFor();
  const [saved] = await engine("budgets");
  assert.deepEqual(
    saved.lines.map((line) => [line.accountId === ids.id("4000") ? "sales" : "rent", line.month, line.branch, line.amount]).sort(),
    [["rent", month(YEAR, 1), null, 2_000_000], ["sales", month(YEAR, 1), ids.nairobi, 3_000_000]],
  );
  // The branch's line answers the remaining budget of that branch: 30,000 less 40,000 taken.
  const left = await engine("budgetRemaining", [{ account: ids.id("4000"), date: `${YEAR}-01-31`, branch: ids.nairobi }]);
  assert.deepEqual([left.budget, left.actual, left.remaining, left.budgetId], [3_000_000, 4_000_000, -1_000_000, saved.id]);

  // The figures as CSV, and the blank template.
  harness.host.files.nextChoice = { name: "branch-plan.csv" };
  await page.getByRole("button", { name: "Revisions and files" }).click();
  await page.getByRole("menuitem", { name: "Export to CSV" }).click();
  await waitUntil(() => harness.host.files.written.has("branch-plan.csv"));
  const exported = Buffer.from(harness.host.files.written.get("branch-plan.csv")).toString("utf8");
  assert.match(exported, new RegExp(`account_code,account,branch,${month(YEAR, 1)}`));
  assert.match(exported, new RegExp(`4000,Sales,${ids.nairobi},30000,0,`));
  assert.match(exported, /\r\n6000,Rent,,20000,0,/);
  harness.host.files.nextChoice = { name: `budget-template-${YEAR}.csv` };
  await page.getByRole("button", { name: "Revisions and files" }).click();
  await page.getByRole("menuitem", { name: "Download template" }).click();
  await waitUntil(() => harness.host.files.written.has(`budget-template-${YEAR}.csv`));
  const template = Buffer.from(harness.host.files.written.get(`budget-template-${YEAR}.csv`)).toString("utf8");
  const [head, firstRow] = template.split("\r\n");
  assert.equal(head, ["account_code", "branch", ...Array.from({ length: 12 }, (_, i) => month(YEAR, i + 1))].join(","));
  assert.equal(firstRow, `4000,,${Array(12).fill("0").join(",")}`);

  // An import with a row the engine refuses, then a good one; both need the note now.
  const importFile = async (text, name = "figures.csv") => {
    const chooser = page.waitForEvent("filechooser");
    await page.getByRole("button", { name: "Revisions and files" }).click();
    await page.getByRole("menuitem", { name: "Import figures" }).click();
    const buffer = typeof text === "string" ? Buffer.from(`\uFEFF${text}`) : Buffer.from(text);
    await (await chooser).setFiles({ name, mimeType: "application/octet-stream", buffer });
    const why = page.getByRole("dialog", { name: "Why is the approved budget changing?" });
    await why.getByLabel("Note").fill("Figures from the spreadsheet");
    await why.getByRole("button", { name: "Import figures" }).click();
    await why.waitFor({ state: "hidden" });
  };
  const good = template.replace(`6000,,0,`, `6000,,"1,500.50",`);
  await importFile(good.replace(`4100,,0,`, `4100,,twelve,`));
  await page.locator('[data-slot="refusal"]').getByText("Budget amounts must be numbers").waitFor();
  await shot(page, "import-refused");
  assert.equal((await engine("budgets"))[0].lines.length, 2, "a refused import changes nothing");
  await importFile(good);
  await page.getByText("Figures imported").waitFor();
  assert.equal(await cell(page, "Rent", 1).inputValue(), "1,500.50");
  const imported = (await engine("budgets"))[0];
  assert.equal(imported.note, "Figures from the spreadsheet");
  assert.ok(imported.lines.every((line) => line.branch === null), "every earlier line is replaced");

  // The Excel export, its header rows below the title, reads back as the same figures.
  harness.host.files.nextChoice = { name: "branch-plan.xlsx" };
  await page.getByRole("button", { name: "Revisions and files" }).click();
  await page.getByRole("menuitem", { name: "Export to Excel" }).click();
  await waitUntil(() => harness.host.files.written.has("branch-plan.xlsx"));
  const workbook = harness.host.files.written.get("branch-plan.xlsx");
  assert.equal(Buffer.from(workbook).subarray(0, 2).toString("latin1"), "PK");
  await importFile(workbook, "branch-plan.xlsx");
  await page.getByText("Figures imported").first().waitFor();
  const again = (await engine("budgets"))[0];
  const nonZero = (lines) => lines.filter((line) => line.amount !== 0).map((line) => [line.accountId, line.month, line.branch, line.amount]);
  assert.deepEqual(nonZero(again.lines), nonZero(imported.lines));
  assert.deepEqual(nonZero(again.lines), [[ids.id("6000"), month(YEAR, 1), null, 150_050]]);

  await page.setViewportSize({ width: 390, height: 844 });
  await page.getByText("Branch plan").first().waitFor();
  await shot(page, "narrow-editor");
  await goTo(page, origin, "/budgets/", "Budgets");
  await page.getByText("Branch plan").first().waitFor();
  await shot(page, "narrow-list");
  await goTo(page, origin, "/budgets/?view=report", "Budgets");
  await page.getByRole("table", { name: "Budget vs actual" }).waitFor();
  await shot(page, "narrow-report");
  assert.deepEqual(page.problems, []);
});
