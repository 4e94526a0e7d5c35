// The fixed-asset page in Chromium through the real engine: the page while the module is
// off, an empty book, the first classes and their accounts, assets bought from a money
// account and owned before the books, a month's depreciation previewed, changed,
// recorded and undone, missed months caught up, a sale with a gain, a write-off, a move
// between branches and its undo, the register import with a bad row, the reports and
// exports, an engine refusal, the page 390 px wide, and an asset handed from one person to
// another and back to the business.
// Screenshots go to build/web-screenshots/assets-*.png.
import assert from "node:assert/strict";
import { test } from "node:test";
import { DEVICE_BOOK_VIEWPORT, engineCall, harnessForFile, pageOnSetUpBook, screenshots, waitUntil } from "./helpers.mjs";
import { hirer, RESIGNATION_PROCEDURE } from "./people-seeds.mjs";
import { dismissToasts, pickDate } from "./sales-helpers.mjs";

// A fixed day in the middle of a month and of a year: the first of a month or of
// a year changes which months and years there are to record.
const CLOCK = "2026-05-20T07:00:00Z";
const harness = await harnessForFile({ clock: CLOCK });
const shot = screenshots("assets");
// Nairobi's date, which is the Kenyan book's today.
const TODAY = new Date(Date.parse(CLOCK) + 3 * 3_600_000).toISOString().slice(0, 10);
const YEAR = TODAY.slice(0, 4);
const MONTH = TODAY.slice(0, 7);
const MONTHS = ["January", "February", "March", "April", "May", "June", "July", "August", "September", "October", "November", "December"];

function shiftMonth(month, n) {
  const index = Number(month.slice(0, 4)) * 12 + Number(month.slice(5, 7)) - 1 + n;
  return `${Math.floor(index / 12)}-${String((index % 12) + 1).padStart(2, "0")}`;
}
const longMonth = (month) => `${MONTHS[Number(month.slice(5, 7)) - 1]} ${month.slice(0, 4)}`;

const dialog = (page) => page.getByRole("dialog");

/** A Kenyan book whose books start on 1 January of last year (or on `startDate`), with the asset module on (or off). */
async function openAssets(name, { on = true, prepare, startDate = `${Number(YEAR) - 1}-01-01` } = {}) {
  const { page, businessId } = await pageOnSetUpBook(harness, "/assets", {
    name,
    startDate,
    viewport: DEVICE_BOOK_VIEWPORT,
    prepare: async (engine) => {
      if (on) await engine("setModuleEnabled", ["assets", true]);
      await prepare?.(engine);
    },
  });
  const engine = (method, args = []) => engineCall(harness, businessId, method, args);
  await page.getByRole("heading", { level: 1, name: "Fixed assets" }).waitFor({ timeout: 20_000 });
  return { page, engine };
}

/** The four accounts of the first class made through the page's engine, then the Kenyan classes. */
async function seededClasses(engine) {
  const make = async (code, name, type) => (await engine("createAccount", [{ code, name, type }])).id;
  const accounts = {
    costAccount: await make("1600", "Fixed assets at cost", "asset"),
    accumulatedAccount: await make("1650", "Accumulated depreciation", "asset"),
    expenseAccount: await make("6910", "Depreciation", "expense"),
    gainLossAccount: await make("6920", "Gain or loss on disposal", "expense"),
  };
  const classes = await engine("seedAssetClasses", [{ id: null, name: "Template", method: "straight_line", lifeMonths: 60, annualRateBps: 0, residualBps: 0, ...accounts }]);
  return { accounts, classes };
}

const accountId = async (engine, code) => (await engine("listAccounts")).find((account) => account.code === code).id;

async function fill(page, label, value) {
  await dialog(page).getByLabel(label, { exact: true }).fill(value);
}

async function choose(scope, page, label, option) {
  await scope.getByRole("combobox", { name: label, exact: true }).click();
  await page.getByRole("option", { name: option, exact: true }).click();
}

async function rowAction(page, name, action) {
  await page.getByRole("button", { name: `Actions for ${name}` }).first().click();
  await page.getByRole("menuitem", { name: action }).click();
}

test("the page while the module is off, then an empty book set up with its first classes and assets", async () => {
  const { page, engine } = await openAssets("Duka la Mali", { on: false });
  await page.getByText("Fixed assets are switched off for this business.").waitFor();
  assert.equal(await page.getByRole("button", { name: "Add asset" }).count(), 0, "nothing to add while the module is off");
  await shot(page, "module-off");

  await engine("setModuleEnabled", ["assets", true]);
  await page.reload({ waitUntil: "load" });
  await page.getByText("No assets yet").waitFor({ timeout: 20_000 });
  await page.getByText("Set up asset classes first.").waitFor();
  assert.equal(await page.getByRole("button", { name: "Import register" }).isDisabled(), true, "no import without classes");
  await shot(page, "empty");

  // With no class, "Add asset" opens the classes; the chart has none of the four accounts.
  await page.getByRole("button", { name: "Add asset" }).first().click();
  await page.waitForURL((url) => url.search.includes("view=classes"));
  await page.getByText("No classes yet").waitFor();
  await page.getByText("Pick the accounts, then add the Kenya defaults or your own.").waitFor();
  const missing = page.getByText(/Not in your chart yet:/);
  assert.match(await missing.innerText(), /1600 Fixed assets at cost, 1650 Accumulated depreciation, 6910 Depreciation, 6920 Gain or loss on disposal/);
  assert.equal(await page.getByRole("button", { name: "Add Kenya defaults" }).isDisabled(), true);
  await shot(page, "classes-empty");
  await page.getByRole("button", { name: "Add the 4 missing accounts" }).click();
  await missing.waitFor({ state: "detached" });
  const codes = (await engine("listAccounts")).map((account) => account.code);
  for (const code of ["1600", "1650", "6910", "6920"]) assert.ok(codes.includes(code), `account ${code} made`);
  await page.getByRole("button", { name: "Add Kenya defaults" }).click();
  await page.getByText("Asset classes", { exact: true }).waitFor();
  const classes = await page.getByRole("table").innerText();
  assert.match(classes, /Computers — book depreciation\s+Straight line · 3 years/);
  assert.match(classes, /Buildings — book depreciation\s+Straight line · 50 years/);

  // A class of one's own: reducing balance at 12.5% with a 5% residual.
  await page.getByRole("button", { name: "Add class" }).click();
  await fill(page, "Name", "Tools");
  await choose(dialog(page), page, "Method", "Reducing balance");
  await fill(page, "Rate per year (%)", "120");
  await dialog(page).getByRole("button", { name: "Save class" }).click();
  await dialog(page).getByText("0 to 100%.").waitFor();
  await fill(page, "Rate per year (%)", "12.5 %");
  await fill(page, "Residual value (% of cost)", "5");
  await dialog(page).getByRole("button", { name: "Save class" }).click();
  await dialog(page).waitFor({ state: "hidden" });
  await page.getByRole("row", { name: /Tools\s+Reducing balance · 12.5% a year/ }).waitFor();
  const tools = (await engine("assetClasses")).find((c) => c.name === "Tools");
  assert.deepEqual([tools.method, tools.annualRateBps, tools.residualBps], ["reducing_balance", 1250, 500]);
  await shot(page, "classes");

  // An asset bought from M-PESA this month; the form's checks come first.
  await page.getByRole("tab", { name: "Register" }).click();
  await page.getByRole("button", { name: "Add asset" }).first().click();
  await dialog(page).getByRole("heading", { name: "Add asset" }).waitFor();
  await dialog(page).getByRole("button", { name: "Add asset" }).click();
  for (const message of ["Enter a name.", "Choose a class.", "Enter what it cost.", "Choose how it was paid for."]) await dialog(page).getByText(message).waitFor();
  await shot(page, "add-checks");
  await fill(page, "Name", "Dell laptop");
  await choose(dialog(page), page, "Class", "Computers — book depreciation");
  await fill(page, "Cost", "90,000");
  await choose(dialog(page), page, "Paid from", "1010 M-PESA");
  await dialog(page).getByText("More details").click();
  await fill(page, "Serial number", "SN-4471");
  assert.equal(await dialog(page).getByLabel("Held by", { exact: true }).count(), 0, "nobody on a people list to choose");
  await dialog(page).getByRole("button", { name: "Add asset" }).click();
  await dialog(page).waitFor({ state: "hidden" });
  await page.getByRole("row", { name: /Dell laptop/ }).waitFor();

  // An asset owned before the books start, with its depreciation to date.
  await page.getByRole("button", { name: "Add asset" }).first().click();
  await fill(page, "Name", "Office desk");
  await choose(dialog(page), page, "Class", "Furniture — book depreciation");
  await fill(page, "Cost", "40000");
  await dialog(page).getByRole("switch", { name: "Owned before your books start" }).click();
  await pickDate(page, dialog(page), "Bought on", `${Number(YEAR) - 3}-03-01`);
  await fill(page, "Depreciation to date", "50000");
  await dialog(page).getByRole("button", { name: "Add asset" }).click();
  await dialog(page).getByText("More than the cost less residual value.").waitFor();
  await fill(page, "Depreciation to date", "10000");
  // The depreciation runs to the day before the books start unless another day is picked.
  assert.match(await dialog(page).getByRole("button", { name: "Depreciated up to", exact: true }).innerText(), new RegExp(`31 Dec ${Number(YEAR) - 2}`));
  await pickDate(page, dialog(page), "Depreciated up to", `${Number(YEAR) - 3}-02-01`);
  await dialog(page).getByRole("button", { name: "Add asset" }).click();
  await dialog(page).getByText("Between the purchase date and the day before your books start.").waitFor();
  await pickDate(page, dialog(page), "Depreciated up to", `${Number(YEAR) - 2}-12-31`);
  await dialog(page).getByRole("button", { name: "Add asset" }).click();
  await dialog(page).waitFor({ state: "hidden" });
  await page.getByRole("row", { name: /Office desk/ }).waitFor();
  await dismissToasts(page);

  const summary = await page.locator('[data-slot="asset-summary"]').innerText();
  assert.match(summary, /Carrying amount/);
  assert.match(summary, /2 assets in use · as at/);
  assert.match(summary, /KSh 120,000/, "90,000 + 40,000 − 10,000");
  assert.match(summary, /KSh 130,000/);
  const register = await engine("assetRegister", [{ asAt: TODAY }]);
  const laptop = register.find((row) => row.asset.input.name === "Dell laptop");
  assert.equal(laptop.asset.input.fundingAccount, await accountId(engine, "1010"));
  assert.equal(laptop.asset.input.serial, "SN-4471");
  const desk = register.find((row) => row.asset.input.name === "Office desk");
  assert.deepEqual([desk.asset.input.opening, desk.accumulatedDepreciation, desk.asset.input.depreciatedTo], [true, 10_000_00, `${Number(YEAR) - 2}-12-31`]);
  await shot(page, "register");

  // Search by serial, then a search that matches nothing.
  await page.getByLabel("Search name, tag or serial").fill("sn-4471");
  await page.getByRole("row", { name: /Office desk/ }).waitFor({ state: "detached" });
  await page.getByLabel("Search name, tag or serial").fill("tractor");
  await page.getByText("No assets match.").waitFor();
  await page.getByRole("button", { name: "Clear filters" }).click();
  await page.getByRole("row", { name: /Office desk/ }).waitFor();
});

/** An asset through the engine, bought from M-PESA (or owned before the books when `opening`). */
async function addAsset(engine, fields) {
  const mpesa = await accountId(engine, "1010");
  return engine("createAsset", [
    {
      tag: null,
      branch: null,
      custodianEmployee: null,
      residual: null,
      openingDepreciation: 0,
      depreciatedTo: null,
      serial: null,
      notes: null,
      opening: false,
      fundingAccount: mpesa,
      billLineReference: null,
      ...fields,
    },
  ]);
}

const classNamed = (classes, start) => classes.find((c) => c.name.startsWith(start)).id;

test("depreciation opens on the first month that can be depreciated, for books that start this month", async () => {
  const { page } = await openAssets("Duka Jipya", {
    startDate: `${MONTH}-01`,
    prepare: async (engine) => {
      const { classes } = await seededClasses(engine);
      await addAsset(engine, { name: "Shop counter", classId: classNamed(classes, "Furniture"), acquisitionDate: `${MONTH}-01`, cost: 40_000_00 });
    },
  });
  await page.getByRole("tab", { name: "Depreciation" }).click();
  const month = page.getByRole("combobox", { name: "Month", exact: true });
  await month.waitFor();
  await shot(page, "depreciation-first-month");
  assert.match(await month.innerText(), new RegExp(longMonth(MONTH)), "this month, not last month before the books start");
});

test("a month's depreciation previewed, changed and recorded, missed months caught up, and a run undone", async () => {
  const twoBack = shiftMonth(MONTH, -2);
  const lastMonth = shiftMonth(MONTH, -1);
  const { page, engine } = await openAssets("Duka la Kushuka", {
    prepare: async (engine) => {
      const { classes } = await seededClasses(engine);
      await addAsset(engine, { name: "HP laptop", classId: classNamed(classes, "Computers"), acquisitionDate: `${twoBack}-01`, cost: 36_000_00 });
      await addAsset(engine, { name: "Reception sofa", classId: classNamed(classes, "Furniture"), acquisitionDate: `${twoBack}-01`, cost: 120_000_00 });
    },
  });
  await page.getByRole("tab", { name: "Depreciation" }).click();
  // The first unrecorded month opens: two months back, with nothing missed before it.
  const month = page.getByRole("combobox", { name: "Month", exact: true });
  await month.waitFor();
  assert.match(await month.innerText(), new RegExp(longMonth(twoBack)));
  await page.getByText("Not recorded", { exact: true }).waitFor();
  await page.getByRole("button", { name: `Record ${longMonth(twoBack)}` }).waitFor();
  assert.equal(await page.locator('[data-slot="catch-up"]').count(), 0);
  const charge = page.locator('[data-slot="depreciation-charge"]');
  await charge.getByText("2 assets").waitFor();
  const preview = await engine("previewDepreciation", [{ period: twoBack, overrides: [] }]);
  assert.match(await charge.innerText(), new RegExp(`KSh ${(preview.total / 100).toLocaleString("en")}`));
  await shot(page, "depreciation-preview");

  // The laptop's charge changed: a blank reason is refused in the dialog, then kept.
  await page.getByRole("button", { name: "Change HP laptop" }).click();
  await dialog(page).getByRole("heading", { name: "Change the charge: HP laptop" }).waitFor();
  await fill(page, "Charge for this month", "500");
  await dialog(page).getByRole("button", { name: "Use this charge" }).click();
  await dialog(page).getByText("Say why the charge changed.").waitFor();
  await fill(page, "Why", "Stored unused for half the month");
  await shot(page, "override");
  await dialog(page).getByRole("button", { name: "Use this charge" }).click();
  await dialog(page).waitFor({ state: "hidden" });
  await charge.getByText("· 1 changed").waitFor();
  await page.getByRole("row", { name: /HP laptop/ }).getByText("Changed").waitFor();
  await page.getByRole("button", { name: `Record ${longMonth(twoBack)}` }).click();
  await page.getByText("Recorded", { exact: true }).waitFor();
  let runs = await engine("depreciationRuns");
  const laptopItem = runs[0].preview.items.find((item) => item.amount === 500_00);
  assert.equal(laptopItem.note, "Stored unused for half the month");
  await shot(page, "recorded");

  // This month, with last month missing: only the catch-up is offered, and it asks first.
  await choose(page, page, "Month", longMonth(MONTH));
  const catchUp = page.locator('[data-slot="catch-up"]');
  await catchUp.getByText(`${longMonth(lastMonth)} isn't recorded yet. Months are recorded in order.`).waitFor();
  assert.equal(await page.getByRole("button", { name: `Record ${longMonth(MONTH)}`, exact: true }).count(), 0, "no record while an earlier month is missing");
  await page.getByText(`${longMonth(MONTH)} hasn't ended.`, { exact: false }).waitFor();
  await shot(page, "catch-up");
  await catchUp.getByRole("button", { name: `Record up to ${longMonth(MONTH)}` }).click();
  await dialog(page).getByRole("heading", { name: `Record ${longMonth(MONTH)} before it ends?` }).waitFor();
  await dialog(page).getByRole("button", { name: `Record ${longMonth(MONTH)}` }).click();
  await page.getByText("Recorded", { exact: true }).waitFor();
  runs = await engine("depreciationRuns");
  assert.deepEqual(runs.filter((run) => !run.undone).map((run) => run.preview.period).sort(), [twoBack, lastMonth, MONTH]);

  // An earlier month's undo waits for the later ones; this month's is undone with a reason.
  await page.getByRole("button", { name: longMonth(lastMonth), exact: true }).click();
  assert.equal(await page.getByRole("button", { name: "Undo run", exact: true }).isDisabled(), true);
  await page.getByRole("button", { name: longMonth(MONTH), exact: true }).click();
  await page.getByRole("button", { name: "Undo run", exact: true }).click();
  await dialog(page).getByRole("heading", { name: `Undo ${longMonth(MONTH)} depreciation` }).waitFor();
  await dialog(page).getByRole("button", { name: "Undo run" }).click();
  await dialog(page).getByText("Add a short note.").waitFor();
  await dialog(page).getByLabel("Why").fill("Recorded before the month ended");
  await dialog(page).getByRole("button", { name: "Undo run" }).click();
  await dialog(page).waitFor({ state: "hidden" });
  await page.getByText("Not recorded", { exact: true }).waitFor();
  await page.locator('[data-slot="depreciation-runs"]').getByText("Undone").waitFor();
  runs = await engine("depreciationRuns");
  assert.equal(runs.find((run) => run.preview.period === MONTH).undone, true);
  await dismissToasts(page);
  await shot(page, "undone");

  // The register's warning names no missing month now that last month is recorded.
  await page.getByRole("tab", { name: "Register" }).click();
  await page.getByRole("row", { name: /HP laptop/ }).waitFor();
  assert.equal(await page.locator('[data-slot="missing-depreciation"]').count(), 0);
});

/** Branches on, with Nairobi and Mombasa. */
async function twoBranches(engine) {
  await engine("setModuleEnabled", ["dimensions", true]);
  const nairobi = await engine("saveDimension", [{ kind: "branch", code: "NBO", name: "Nairobi" }]);
  const mombasa = await engine("saveDimension", [{ kind: "branch", code: "MSA", name: "Mombasa" }]);
  return { nairobi: nairobi.id, mombasa: mombasa.id };
}

test("a move between branches and its undo, a sale with a gain, a write-off and the engine's refusal", async () => {
  const bought = `${YEAR}-02-01`;
  const { page, engine } = await openAssets("Duka la Kuuza", {
    prepare: async (engine) => {
      const { classes } = await seededClasses(engine);
      const { nairobi } = await twoBranches(engine);
      await addAsset(engine, { name: "Toyota van", classId: classNamed(classes, "Motor vehicles"), acquisitionDate: bought, cost: 1_200_000_00, branch: nairobi });
      await addAsset(engine, { name: "Old printer", classId: classNamed(classes, "Computers"), acquisitionDate: bought, cost: 30_000_00 });
    },
  });
  await page.getByRole("row", { name: /Toyota van/ }).waitFor();

  // The van moves to Mombasa, then the move is undone from its history.
  await rowAction(page, "Toyota van", "Move branch");
  await dialog(page).getByText("Now at Nairobi").waitFor();
  assert.match(await dialog(page).getByRole("combobox", { name: "To branch" }).innerText(), /Mombasa/);
  await dialog(page).getByRole("button", { name: "Move asset" }).click();
  await dialog(page).getByText("Add a short note.").waitFor();
  await fill(page, "Note", "Opened the coast depot");
  await dialog(page).getByRole("button", { name: "Move asset" }).click();
  await dialog(page).waitFor({ state: "hidden" });
  await page.getByRole("row", { name: /Toyota van.*Mombasa/ }).waitFor();
  await page.getByRole("row", { name: /Toyota van/ }).click();
  const sheet = page.getByRole("dialog", { name: "Toyota van" });
  const history = sheet.locator('[data-slot="asset-history"]');
  await history.getByText("Moved to Mombasa").waitFor();
  assert.match(await history.innerText(), /Moved to Mombasa[\s\S]*Opened the coast depot[\s\S]*Added[\s\S]*KSh 1,200,000/);
  assert.equal(await history.getByRole("button", { name: "Undo" }).count(), 1, "only the newest movement can be undone");
  await shot(page, "details");
  await history.getByRole("button", { name: "Undo" }).click();
  const undo = page.getByRole("dialog", { name: "Undo: Moved" });
  await undo.getByText("Undo this entry?").waitFor();
  await undo.getByLabel("Why").fill("Depot opening postponed");
  await undo.getByRole("button", { name: "Undo" }).click();
  await undo.waitFor({ state: "hidden" });
  await history.getByText("Undone").waitFor();
  assert.equal((await engine("assetRegister", [{ asAt: TODAY }])).find((row) => row.asset.input.name === "Toyota van").branch, (await engine("listDimensions", [{ kind: "branch" }])).find((d) => d.code === "NBO").id);
  await page.keyboard.press("Escape");
  await sheet.waitFor({ state: "hidden" });
  await dismissToasts(page);

  // The van sold above its carrying amount: the gain shows before it is recorded.
  await rowAction(page, "Toyota van", "Sell or write off");
  await dialog(page).getByRole("heading", { name: "Sell or write off: Toyota van" }).waitFor();
  await fill(page, "Sale proceeds", "1,500,000");
  const summary = dialog(page).locator('[data-slot="disposal-summary"]');
  await summary.getByText("Gain on sale").waitFor();
  assert.match(await summary.innerText(), /Carrying amount\s+KSh 1,200,000\s+Gain on sale\s+KSh 300,000/);
  await dialog(page).getByRole("button", { name: "Record disposal" }).click();
  await dialog(page).getByText("Choose an account.").waitFor();
  await dialog(page).getByText("Add a short note.").waitFor();
  await choose(dialog(page), page, "Received into", "1020 Bank account");
  await fill(page, "Note", "Sold to Juma Transporters");
  await shot(page, "sell");
  await dialog(page).getByRole("button", { name: "Record disposal" }).click();
  await dialog(page).waitFor({ state: "hidden" });
  await page.getByRole("row", { name: /Toyota van/ }).waitFor({ state: "detached" });

  // The printer written off; a date before it was bought is the engine's to refuse.
  await rowAction(page, "Old printer", "Sell or write off");
  await dialog(page).getByRole("radio", { name: "Write off" }).click();
  assert.equal(await dialog(page).getByLabel("Sale proceeds").count(), 0);
  await pickDate(page, dialog(page), "Date", `${YEAR}-01-15`);
  await fill(page, "Note", "Broken beyond repair");
  await dialog(page).getByRole("button", { name: "Write off" }).click();
  const refusal = dialog(page).locator('[data-slot="refusal"]');
  await refusal.waitFor();
  assert.ok((await refusal.innerText()).trim().length > 0);
  assert.equal(await dialog(page).getByLabel("Note").inputValue(), "Broken beyond repair", "the dialog keeps what was typed");
  await shot(page, "refused");
  await pickDate(page, dialog(page), "Date", TODAY);
  await waitUntil(async () => /Written off\s+KSh 30,000/.test(await dialog(page).locator('[data-slot="disposal-summary"]').innerText()));
  await dialog(page).getByRole("button", { name: "Write off" }).click();
  await dialog(page).waitFor({ state: "hidden" });

  // Both left the register: "Disposed" lists them with their badges.
  await page.getByText("No assets match.").waitFor();
  await page.getByRole("radio", { name: /Disposed 2/ }).click();
  await page.getByRole("row", { name: /Toyota van.*Sold/ }).waitFor();
  await page.getByRole("row", { name: /Old printer.*Written off/ }).waitFor();
  const rows = await engine("assetRegister", [{ asAt: TODAY }]);
  assert.deepEqual(rows.map((row) => [row.asset.input.name, row.status, row.carryingAmount]).sort(), [["Old printer", "written_off", 0], ["Toyota van", "disposed", 0]]);
  await dismissToasts(page);
  await shot(page, "disposed");
});

async function chooseCsv(page, name, text) {
  const chooser = page.waitForEvent("filechooser");
  await dialog(page).getByRole("button", { name: "Choose CSV file" }).click();
  await (await chooser).setFiles({ name, mimeType: "text/csv", buffer: Buffer.isBuffer(text) ? text : Buffer.from(text) });
}

const TEMPLATE = "tag,name,class,branch,custodian,acquisition_date,cost,residual,accumulated_depreciation,depreciated_to,serial,notes";

test("the home step, then the register import: the template, a file too large, unknown classes matched, late dates, a bad row refused whole, then a good file", async () => {
  const { page, engine } = await openAssets("Duka la Kuleta", {
    prepare: async (engine) => {
      await seededClasses(engine);
      await engine("setMeta", ["setup.profile", JSON.stringify({ kind: "shop", size: "small" })]);
    },
  });
  // The home page's step leads here while the register is empty.
  await page.goto(`${new URL(page.url()).origin}/`, { waitUntil: "load" });
  await page.getByText("Get started").waitFor({ timeout: 20_000 });
  const more = page.getByRole("button", { name: /^Show all/ });
  if (await more.count()) await more.click();
  await page.getByRole("listitem").filter({ hasText: "Add your fixed assets" }).getByRole("button", { name: "Add" }).click();
  await page.waitForURL((url) => url.pathname === "/assets");
  await page.getByRole("heading", { level: 1, name: "Fixed assets" }).waitFor();
  await page.getByRole("button", { name: "Import register" }).click();
  await dialog(page).getByText("Assets come in as opening balances.").waitFor();

  harness.host.files.nextChoice = { name: "asset-register-template.csv" };
  await dialog(page).getByRole("button", { name: "Download template" }).click();
  await waitUntil(() => harness.host.files.written.has("asset-register-template.csv"));
  assert.match(Buffer.from(harness.host.files.written.get("asset-register-template.csv")).toString("utf8"), new RegExp(`^(\\uFEFF)?${TEMPLATE}\\r?\\n`));

  await chooseCsv(page, "huge.csv", Buffer.alloc(4_194_305, 0x41));
  await dialog(page).getByText("Choose a CSV smaller than 4 MB.").waitFor();
  await chooseCsv(page, "other.csv", "name,cost\r\nLaptop,100\r\n");
  await dialog(page).getByText("This file doesn't use the template's columns. Download the template and fill it in.").waitFor();

  const start = `${Number(YEAR) - 1}-01-01`;
  const before = `${Number(YEAR) - 2}`;
  // One row is dated after the books start, and one has a date the engine cannot read.
  const late = [TEMPLATE, `,Lenovo laptop,Phones,,,${before}-05-01,"80,000",,"20,000",${start},SN-1,`, `,Samsung phone,Phones,,,${before}-06-01,25000,,0,,,`].join("\r\n");
  await chooseCsv(page, "late.csv", late);
  await dialog(page).getByText(`This file is depreciated to ${start}. Use ${before}-12-31, the day before these books start.`).waitFor();
  await dialog(page).getByText("Choose a class for each one to import.").waitFor();
  assert.equal(await dialog(page).getByRole("button", { name: "Import", exact: true }).isDisabled(), true);
  await shot(page, "import-blocked");

  const bad = [TEMPLATE, `,Lenovo laptop,Phones,,,${before}-05-01,"80,000",,"20,000",${before}-12-31,SN-1,`, `,Samsung phone,Phones,,,${before}-31-31,25000,,0,,,`, "", ",Sold truck,Phones,,,2020-01-01,1,,0,,,"].join("\r\n");
  await chooseCsv(page, "bad.csv", bad);
  await choose(dialog(page), page, "Choose a class: Phones", "Computers — book depreciation");
  await dialog(page).getByRole("button", { name: "Import", exact: true }).click();
  const refusal = dialog(page).locator('[data-slot="import-refusal"]');
  await refusal.waitFor();
  assert.ok((await refusal.innerText()).trim().length > 0);
  assert.equal((await engine("assetRegister", [{ asAt: TODAY }])).length, 0, "nothing of a refused file is kept");
  await shot(page, "import-refused");

  // The engine takes opening assets depreciated through the day before the books start.
  const good = bad.replace(`${before}-31-31,25000,,0,,`, `${before}-06-01,25000,,0,${before}-12-31,`).replace("2020-01-01,1,,0,,", `2020-01-01,1,,0,${before}-12-31,`);
  await chooseCsv(page, "good.csv", good);
  await dialog(page).getByText("3 assets to import.").waitFor();
  await choose(dialog(page), page, "Choose a class: Phones", "Computers — book depreciation");
  await dialog(page).getByRole("button", { name: "Import", exact: true }).click();
  await dialog(page).waitFor({ state: "hidden" });
  await page.getByText("3 assets imported.").waitFor();
  const rows = await engine("assetRegister", [{ asAt: TODAY }]);
  const lenovo = rows.find((row) => row.asset.input.name === "Lenovo laptop");
  assert.deepEqual([lenovo.cost, lenovo.accumulatedDepreciation, lenovo.asset.input.opening, lenovo.asset.input.serial], [80_000_00, 20_000_00, true, "SN-1"]);
  await page.getByRole("row", { name: /Samsung phone/ }).waitFor();
});

test("the reports and exports, a locked month refused with a link to the closing dates, and the page 390 px wide", async () => {
  const twoBack = shiftMonth(MONTH, -2);
  const { page, engine } = await openAssets("Duka la Ripoti", {
    prepare: async (engine) => {
      const { classes } = await seededClasses(engine);
      await addAsset(engine, { name: "HP laptop", classId: classNamed(classes, "Computers"), acquisitionDate: `${twoBack}-01`, cost: 36_000_00 });
      await addAsset(engine, { name: "Reception sofa", classId: classNamed(classes, "Furniture"), acquisitionDate: `${twoBack}-01`, cost: 120_000_00 });
      await engine("runDepreciation", [{ period: twoBack, overrides: [] }]);
    },
  });
  await page.getByRole("row", { name: /HP laptop/ }).waitFor();

  // The register as shown, and in the import's columns from the engine.
  harness.host.files.nextChoice = { name: "register.csv" };
  await page.getByRole("button", { name: "Export", exact: true }).click();
  await page.getByRole("menuitem", { name: "CSV", exact: true }).click();
  await waitUntil(() => harness.host.files.written.has("register.csv"));
  const listed = Buffer.from(harness.host.files.written.get("register.csv")).toString("utf8");
  assert.match(listed, /Asset,Tag,Class,Branch,Acquired,Cost,Acc. depreciation,Carrying amount/);
  assert.match(listed, /HP laptop,AST-00001,Computers — book depreciation,/);
  harness.host.files.nextChoice = { name: `asset-register-${TODAY}.csv` };
  await page.getByRole("button", { name: "Export", exact: true }).click();
  await page.getByRole("menuitem", { name: /Register in import columns/ }).click();
  await waitUntil(() => harness.host.files.written.has(`asset-register-${TODAY}.csv`));
  const columns = Buffer.from(harness.host.files.written.get(`asset-register-${TODAY}.csv`)).toString("utf8");
  assert.match(columns, /tag,name,class_id,branch,custodian_employee,acquisition_date,cost_minor,residual_minor,accumulated_depreciation_minor,depreciated_to,serial,notes,status,bill_line_reference/);
  assert.match(columns, /AST-00001,HP laptop,/);

  // Register by class.
  await page.getByRole("tab", { name: "Reports" }).click();
  const report = page.locator('[data-slot="asset-report"]').first();
  await report.getByRole("row", { name: /Computers — book depreciation/ }).waitFor();
  const byClass = await report.getByRole("table").innerText();
  assert.match(byClass, /Computers — book depreciation\s+1\s+KSh 36,000\s+KSh 1,000\s+KSh 35,000/);
  assert.match(byClass, /Total\s+2\s+KSh 156,000\s+KSh 2,000\s+KSh 154,000/);
  await report.getByRole("button", { name: "Print or save PDF" }).waitFor();
  await shot(page, "report-register");

  // The schedule from the first month not recorded, 12 months then 24.
  await page.getByRole("radio", { name: "Schedule" }).click();
  await page.getByText(`From ${longMonth(shiftMonth(twoBack, 1))}`, { exact: true }).waitFor();
  // The report is also drawn for printing, outside the tab: the screen's copy is the tab's.
  const panel = page.getByRole("tabpanel", { name: "Reports" });
  const schedule = panel.locator('[data-slot="asset-schedule"]');
  await schedule.waitFor();
  assert.equal(await schedule.locator("tbody tr").count(), 13, "12 months and the total");
  await panel.getByText("Projected from the first month not yet recorded.").waitFor();
  await shot(page, "report-schedule");
  await choose(page, page, "Months", "24 months");
  await waitUntil(async () => (await schedule.locator("tbody tr").count()) === 25);

  // Movements of this year, by class then by asset.
  await page.getByRole("radio", { name: "Movements" }).click();
  const movements = panel.locator('[data-slot="asset-movements"]');
  await movements.waitFor();
  const moved = await movements.innerText();
  assert.match(moved, /Opening\s+Additions\s+Depreciation\s+Disposals\s+Transfers\s+Closing/);
  assert.match(moved, /Total\s+KSh 0\s+KSh 156,000\s+−KSh 2,000\s+KSh 0\s+KSh 0\s+KSh 154,000/);
  await page.getByRole("radio", { name: "By asset" }).click();
  await movements.getByText("HP laptop · AST-00001").waitFor();
  harness.host.files.nextChoice = { name: "movements.csv" };
  await page.getByRole("button", { name: "Export", exact: true }).click();
  await page.getByRole("menuitem", { name: "CSV", exact: true }).click();
  await waitUntil(() => harness.host.files.written.has("movements.csv"));
  assert.match(Buffer.from(harness.host.files.written.get("movements.csv")).toString("utf8"), /Reception sofa · AST-00002/);
  await shot(page, "report-movements");

  // Last month locked: recording it is refused, with the way to the closing dates.
  const lastMonth = shiftMonth(MONTH, -1);
  await engine("setLockDate", [`${lastMonth}-${String(new Date(Date.UTC(Number(lastMonth.slice(0, 4)), Number(lastMonth.slice(5, 7)), 0)).getUTCDate()).padStart(2, "0")}`, "Closed"]);
  await page.getByRole("tab", { name: "Depreciation" }).click();
  await page.getByRole("button", { name: `Record ${longMonth(lastMonth)}` }).click();
  const failure = page.locator('[data-slot="depreciation-error"]');
  await failure.getByText(/locked up to/i).waitFor();
  await failure.getByRole("link", { name: "Closing dates" }).waitFor();
  await shot(page, "locked");

  // 390 px wide: the register, then the depreciation tab.
  await page.setViewportSize({ width: 390, height: 844 });
  await page.getByRole("tab", { name: "Register" }).click();
  await page.getByRole("row", { name: /HP laptop/ }).waitFor();
  await shot(page, "narrow-register");
  await page.getByRole("tab", { name: "Depreciation" }).click();
  await page.locator('[data-slot="depreciation-charge"]').waitFor();
  await shot(page, "narrow-depreciation");
});

test("an asset held by someone on the people list, by name in the register and its details, and saying when they have left", async () => {
  let people = {};
  let leaving = "";
  const { page, engine } = await openAssets("Duka la Vifaa", {
    prepare: async (engine) => {
      await engine("setModuleEnabled", ["hr", true]);
      const { classes } = await seededClasses(engine);
      const hire = hirer((_book, _owner, method, args) => engine(method, args), null, null, "Duka la Vifaa");
      people = { achieng: await hire("Achieng Otieno"), kamau: await hire("Kamau Njoroge") };
      await addAsset(engine, { name: "HP laptop", classId: classNamed(classes, "Computers"), acquisitionDate: `${YEAR}-02-01`, cost: 60_000_00, custodianEmployee: people.kamau });
      // Kamau left on 15 May, the laptop still with him.
      const exit = await engine("startExit", [{ employeeId: people.kamau, reason: "resignation", noticeGivenOn: `${YEAR}-04-17`, lastDay: `${YEAR}-05-15`, noticeMode: "worked", procedure: RESIGNATION_PROCEDURE, payee: null, overrides: [] }]);
      await engine("submitExit", [{ id: exit.id, note: "Handover agreed" }]);
      leaving = exit.id;
    },
  });
  assert.equal((await engine("getExit", [leaving])).status, "approved");
  const laptop = page.getByRole("row", { name: /HP laptop/ });
  await laptop.getByText("Kamau Njoroge (has left: ask for it back)").waitFor({ timeout: 20_000 });

  // A desk held by Achieng, chosen on the screen; the leaver is not offered.
  await page.getByRole("button", { name: "Add asset" }).first().click();
  await fill(page, "Name", "Office desk");
  await choose(dialog(page), page, "Class", "Furniture — book depreciation");
  await fill(page, "Cost", "40,000");
  await choose(dialog(page), page, "Paid from", "1010 M-PESA");
  await dialog(page).getByText("More details").click();
  await dialog(page).getByRole("combobox", { name: "Held by" }).click();
  assert.equal(await page.getByRole("option", { name: "Kamau Njoroge", exact: true }).count(), 0, "a leaver is given nothing new to hold");
  await page.getByRole("option", { name: "Achieng Otieno", exact: true }).click();
  await shot(page, "held-by");
  await dialog(page).getByRole("button", { name: "Add asset" }).click();
  await dialog(page).waitFor({ state: "hidden" });
  const desk = page.getByRole("row", { name: /Office desk/ });
  await desk.getByText("Achieng Otieno", { exact: true }).waitFor();
  const register = await engine("assetRegister", [{ asAt: TODAY }]);
  assert.equal(register.find((row) => row.asset.input.name === "Office desk").asset.input.custodianEmployee, people.achieng);
  await shot(page, "held-by-register");

  await laptop.click();
  const sheet = page.getByRole("dialog");
  await sheet.getByText("Kamau Njoroge (has left: ask for it back)").waitFor();
  assert.equal(await sheet.getByText(people.kamau).count(), 0, "never the raw id");
  await shot(page, "held-by-leaver-details");
});

test("an asset handed from one holder to another and back to the business, each handover kept with its date and why", async () => {
  let people = {};
  const { page, engine } = await openAssets("Duka la Zamu", {
    prepare: async (engine) => {
      await engine("setModuleEnabled", ["hr", true]);
      const { classes } = await seededClasses(engine);
      const hire = hirer((_book, _owner, method, args) => engine(method, args), null, null, "Duka la Zamu");
      people = { achieng: await hire("Achieng Otieno"), kamau: await hire("Kamau Njoroge") };
      await addAsset(engine, { name: "HP laptop", classId: classNamed(classes, "Computers"), acquisitionDate: `${YEAR}-02-01`, cost: 60_000_00, custodianEmployee: people.kamau });
    },
  });
  const laptop = page.getByRole("row", { name: /HP laptop/ });
  await laptop.getByText("Kamau Njoroge", { exact: true }).waitFor({ timeout: 20_000 });
  await laptop.click();
  const sheet = page.getByRole("dialog", { name: "HP laptop" });
  await sheet.getByText("Not handed over yet.").waitFor({ timeout: 20_000 });

  // To Achieng: the reason is asked for first.
  await sheet.getByRole("button", { name: "Hand over" }).click();
  const handing = page.getByRole("dialog", { name: "Hand over: HP laptop" });
  await handing.getByText("Held by: Kamau Njoroge").waitFor();
  await choose(handing, page, "To", "Achieng Otieno");
  await handing.getByRole("button", { name: "Hand over" }).click();
  await handing.getByText("Record why the asset is changing custody").waitFor();
  await shot(page, "handover-why");
  await handing.getByLabel("Why").fill("Kamau moved to the stores; Achieng takes over the till reports");
  await handing.getByRole("button", { name: "Hand over" }).click();
  await page.getByText("HP laptop handed to Achieng Otieno.").waitFor({ timeout: 20_000 });
  await laptop.getByText("Achieng Otieno", { exact: true }).waitFor({ timeout: 20_000 });
  await laptop.click();
  const custody = sheet.locator("[data-slot=asset-custody]");
  await custody.getByText("Kamau Njoroge → Achieng Otieno").waitFor({ timeout: 20_000 });
  await custody.getByText("Kamau moved to the stores; Achieng takes over the till reports").waitFor();
  await shot(page, "handover-kept");

  // Back to the business: nobody holds it, and both handovers stay, latest first.
  await sheet.getByRole("button", { name: "Hand over" }).click();
  await choose(handing, page, "To", "Back to the business");
  await handing.getByLabel("Why").fill("Laptop returned for repair");
  await handing.getByRole("button", { name: "Hand over" }).click();
  await page.getByText("HP laptop is back with the business.").waitFor({ timeout: 20_000 });
  await laptop.click();
  await custody.locator("li").first().getByText("Achieng Otieno → The business").waitFor({ timeout: 20_000 });
  assert.equal(await custody.locator("li").count(), 2);
  const register = await engine("assetRegister", [{ asAt: TODAY }]);
  assert.equal(register.find((row) => row.asset.input.name === "HP laptop").asset.input.custodianEmployee, null);
  const kept = await engine("assetHandovers", [register.find((row) => row.asset.input.name === "HP laptop").asset.id]);
  assert.deepEqual(kept.map((h) => [h.fromEmployeeId, h.input.toEmployeeId]), [[people.kamau, people.achieng], [people.achieng, null]]);
  await shot(page, "handover-back");
  await page.setViewportSize({ width: 390, height: 844 });
  await shot(page, "handover-back-390");
});
