// Statement review on `/money/review` in Chromium through the real engine, with the
// clocks fixed: an M-PESA till statement imported through the import screen holds a
// customer's payment of an issued invoice; the line is matched to the invoice, two
// lines are posted at once with the rules' suggestions, one is ignored and restored
// and posted, one posted line moves to another category (once refused in the engine's
// words) and one is unmatched and linked back to its entry; receivables are settled.
// Also: the waiting lines at 390 px; a transfer between own accounts, its suggestion
// hidden and shown again; a payment already recorded into the till's M-PESA account
// offered as its entry, left out of a bulk post and linked. The category rules beside
// the review: a rule added with every condition (bad input told at its field, the
// engine's refusal in the form), applied, deleted; a pack rule deleted and restored; a
// picked category kept as the user's and learned as a rule.
import assert from "node:assert/strict";
import path from "node:path";
import { test } from "node:test";
import { fileURLToPath } from "node:url";
import { harnessForFile, pageOnSetUpBook, pickCategory, screenshots, waitUntil } from "./helpers.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const STATEMENT = path.resolve(here, "../../../tests/fixtures/statements/mpesa-business.csv");
const TODAY = "2026-04-05";
const harness = await harnessForFile({ clock: `${TODAY}T07:00:00Z` });
const shot = screenshots("bank-review");

const row = (page, text) => page.getByRole("row").filter({ hasText: text });
const count = (page) => page.locator('[data-slot="review-count"]');

async function receivables(call) {
  const accounts = await call("listAccounts");
  const id = accounts.find((account) => account.role === "receivables").id;
  const rows = await call("balances", [{ to: TODAY }]);
  return rows.find((balance) => balance.accountId === id)?.signed ?? 0;
}

// The till's March statement through the import screen, then the review.
async function importTillStatement(page) {
  await page.goto("/money/import");
  await page.getByRole("heading", { level: 1, name: "Import a statement" }).waitFor({ timeout: 20_000 });
  await page.getByLabel("Statement file").setInputFiles(STATEMENT);
  await page.getByText("Read as: M-PESA business statement").waitFor({ timeout: 30_000 });
  await page.getByRole("button", { name: "Save" }).click();
  await page.getByText("4 transactions imported").waitFor({ timeout: 20_000 });
  await page.goto("/money/review");
}

async function pick(page, scope, label, search, option) {
  const picker = scope.getByRole("combobox", { name: label });
  await picker.click();
  await picker.fill(search);
  await page.getByRole("option", { name: option }).first().click();
}

test("review: an invoice matched, lines posted with suggestions, ignored and restored, recategorised and unmatched", async () => {
  const { page, call } = await pageOnSetUpBook(harness, "/money/review");
  await page.setViewportSize({ width: 1280, height: 1000 });
  await page.getByRole("heading", { level: 1, name: "Review statement lines" }).waitFor({ timeout: 20_000 });
  await page.getByText("Nothing to review", { exact: true }).waitFor();
  await shot(page, "empty");

  // A customer owes 1,200 on an invoice issued before the statement's month.
  await call("setBusinessProfile", [{ tillNumber: "5123456" }]);
  const alice = await call("upsertContact", [{ kind: "customer", name: "Alice Muthoni", phone: "0722000111" }]);
  const invoice = await call("createInvoice", [
    { contactId: alice.id, issueDate: "2026-02-25", dueDate: "2026-03-10", lines: [{ description: "Maize flour", quantity: 1, unitPrice: 120_000, taxRateBps: 0 }] },
  ]);
  assert.equal(invoice.status, "issued");
  assert.equal(await receivables(call), 120_000);

  await importTillStatement(page);
  await count(page).filter({ hasText: "4 lines" }).waitFor({ timeout: 20_000 });
  await row(page, "BRIAN KIPTOO").getByText("Suggested by a rule").waitFor();
  await shot(page, "waiting");

  // The invoice hidden as no match of the payment leaves the line, and comes back when shown again.
  await page.getByRole("button", { name: "Match INV-0001" }).click();
  const hiding = page.getByRole("dialog", { name: "Match this line" });
  await hiding.getByRole("button", { name: "Not this one: hide INV-0001" }).click();
  await hiding.waitFor({ state: "detached", timeout: 10_000 });
  await page.getByRole("button", { name: "Match INV-0001" }).waitFor({ state: "detached", timeout: 10_000 });
  const hidden = page.locator('[data-slot="hidden-suggestions"]');
  await hidden.getByRole("button", { name: "Hidden suggestions (1)" }).click();
  await hidden.getByText(/Invoice match: ALICE MUTHONI/).waitFor();
  assert.match((await call("dismissedSuggestions"))[0], new RegExp(`^i:.+\\|${invoice.id}$`));
  await hidden.getByRole("button", { name: "Show again" }).click();

  // The customer's payment goes to the invoice.
  await page.getByRole("button", { name: "Match INV-0001" }).click({ timeout: 10_000 });
  const matching = page.getByRole("dialog", { name: "Match this line" });
  await matching.getByText(/INV-0001 · Alice Muthoni/).waitFor();
  await shot(page, "match-dialog");
  await matching.getByRole("button", { name: "Match", exact: true }).click();
  await matching.waitFor({ state: "detached", timeout: 10_000 });
  await count(page).filter({ hasText: "3 lines" }).waitFor();
  assert.equal((await call("getInvoice", [invoice.id])).status, "paid");
  assert.equal(await receivables(call), 0, "the payment settled what the customer owed");

  // A line without a category is not sent; two with suggestions are posted at once.
  await page.getByRole("button", { name: /^Post .*Withdraw to bank/ }).click();
  await page.getByText("Choose a category for this line first.").waitFor();
  await row(page, "BRIAN KIPTOO").getByRole("checkbox", { name: "Select" }).check();
  await row(page, "Business Payment Charge").getByRole("checkbox", { name: "Select" }).check();
  await page.getByRole("button", { name: "Post selected" }).click();
  await count(page).filter({ hasText: "1 line" }).waitFor({ timeout: 10_000 });
  const accounts = await call("listAccounts");
  const code = (id) => accounts.find((account) => account.id === id)?.code;
  const posted = await call("listStatementLines", ["posted"]);
  assert.deepEqual(posted.map((line) => code(line.suggestedAccountId)).sort(), ["1100", "4000", "6900"]);

  // Ignored, found among the ignored, restored and posted to the bank.
  await page.getByRole("button", { name: /^Ignore .*Withdraw to bank/ }).click();
  const ignoring = page.getByRole("dialog", { name: "Ignore this line?" });
  await ignoring.getByLabel("Reason").fill("Booked with the bank statement");
  await ignoring.getByRole("button", { name: "Ignore", exact: true }).click();
  await ignoring.waitFor({ state: "detached", timeout: 10_000 });
  await page.getByText("Nothing to review", { exact: true }).waitFor();
  await page.getByRole("radio", { name: "Ignored" }).click();
  await page.waitForURL((url) => url.searchParams.get("show") === "ignored");
  await page.getByRole("button", { name: /^Restore .*Withdraw to bank/ }).click();
  await page.getByText("No ignored lines").waitFor({ timeout: 10_000 });
  await page.getByRole("radio", { name: "To review" }).click();
  await row(page, "Withdraw to bank").getByRole("button", { name: /^Category for / }).click();
  await page.getByRole("searchbox", { name: "Search categories" }).fill("bank");
  await shot(page, "category-drawer");
  await page.getByRole("option", { name: /Bank account/ }).first().click();
  await page.getByRole("button", { name: /^Post .*Withdraw to bank/ }).click();
  await page.getByText("Nothing to review", { exact: true }).waitFor({ timeout: 10_000 });

  // Done lines: one moves to another category, once refused as already there.
  await page.getByRole("radio", { name: "Done" }).click();
  await count(page).filter({ hasText: "4 lines" }).waitFor();
  await page.getByRole("button", { name: /^Change the category of .*BRIAN KIPTOO/ }).click();
  let changing = page.getByRole("dialog", { name: "Change the category" });
  await pick(page, changing, "New category", "sales", /^Sales/);
  await changing.getByRole("button", { name: "Change", exact: true }).click();
  await changing.getByText("The transaction is already in that category.").waitFor({ timeout: 10_000 });
  await shot(page, "recategorise-refused");
  await pick(page, changing, "New category", "service", /^Service income/);
  await changing.getByRole("button", { name: "Change", exact: true }).click();
  await changing.waitFor({ state: "detached", timeout: 10_000 });
  await row(page, "BRIAN KIPTOO").getByText("Service income").waitFor();
  const brian = (await call("listStatementLines", ["posted"])).find((line) => /BRIAN/.test(`${line.counterparty} ${line.description}`));
  assert.equal(code(brian.suggestedAccountId), "4100");

  // Unmatched: the line waits again, and its entry is offered to link it back.
  await page.getByRole("button", { name: /^Unmatch .*Business Payment Charge/ }).click();
  const unmatching = page.getByRole("dialog", { name: "Unmatch this line?" });
  await unmatching.getByRole("button", { name: "Unmatch", exact: true }).click();
  await unmatching.waitFor({ state: "detached", timeout: 10_000 });
  await count(page).filter({ hasText: "3 lines" }).waitFor();
  await page.getByRole("radio", { name: "To review" }).click();
  await count(page).filter({ hasText: "1 line" }).waitFor();
  await page.getByRole("button", { name: /^Link .*Business Payment Charge/ }).click();
  const linking = page.getByRole("dialog", { name: "Match this line" });
  await linking.getByText(/already booked/).waitFor();
  // The booked entry is named by its day as every screen writes one, never the ISO form.
  const offered = await linking.innerText();
  assert.match(offered, /\b\d{1,2} Mar 2026 · /);
  assert.doesNotMatch(offered, /\d{4}-\d{2}-\d{2}/);
  await shot(page, "link-entry");
  await linking.getByRole("button", { name: "Match", exact: true }).click();
  await linking.waitFor({ state: "detached", timeout: 10_000 });
  await page.getByText("Nothing to review", { exact: true }).waitFor();
  assert.equal((await call("listStatementLines", ["new"])).length, 0);
  assert.equal(await receivables(call), 0);
  assert.deepEqual(page.problems, []);
});

test("review: category rules added, applied, deleted and restored; a pick kept and learned as a rule", async () => {
  const { page, call } = await pageOnSetUpBook(harness, "/money/review");
  await page.setViewportSize({ width: 1280, height: 1000 });
  const accounts = await call("listAccounts");
  const id = (code) => accounts.find((account) => account.code === code).id;
  const line = (date, description, amount, counterparty) => ({ date, description, amount, source: "ke.mpesa-business", ...(counterparty ? { counterparty } : {}) });
  await call("importStatement", [
    {
      moneyAccountId: id("1010"),
      sourceFileName: "march.csv",
      lines: [line("2026-03-02", "Matatu fare town", -15_000), line("2026-03-03", "Matatu fare long trip", -900_000), line("2026-03-04", "Funds received", 45_000, "JANE WANJIRU")],
    },
  ]);
  const rules = async () => await call("listRules");
  const before = (await rules()).length;
  await page.reload();
  await count(page).filter({ hasText: "3 lines" }).waitFor({ timeout: 20_000 });

  await page.getByRole("button", { name: "Rules", exact: true }).click();
  await page.waitForURL((url) => url.searchParams.has("rules"));
  const sheet = page.getByRole("dialog", { name: "Category rules" });
  await sheet.getByText('text has "kplc" · money out').waitFor();
  await shot(page, "rules");

  // Every condition of a rule; what cannot be read is told at its field and nothing is sent.
  await sheet.getByRole("button", { name: "Add a rule" }).click();
  const form = sheet.getByRole("form", { name: "New rule" });
  await form.getByLabel("Text has any of").fill("matatu, boda");
  await form.getByLabel("Or text fits the pattern").fill("fare");
  await form.getByRole("combobox", { name: "Direction" }).click();
  await page.getByRole("option", { name: "Money out" }).click();
  await form.getByLabel("Smallest amount").fill("one hundred");
  await form.getByLabel("Largest amount").fill("5,000");
  await form.getByLabel("From statements of").fill("ke.mpesa-business");
  await form.getByLabel("Priority").fill("high");
  await form.getByRole("button", { name: "Add rule" }).click();
  await form.getByText("Enter an amount like 1,500 or -1,500.50").waitFor();
  await form.getByText("Enter a whole number, like 50.").waitFor();
  await form.getByText("Choose the category the rule suggests.").waitFor();
  await form.getByLabel("Smallest amount").fill("100");
  await form.getByLabel("Priority").fill("60");
  const picker = form.getByRole("combobox", { name: "Suggest the category" });
  await picker.click();
  await picker.fill("transport");
  await page.getByRole("option", { name: /Transport/ }).first().click();
  // A name past the engine's limit is refused in its words, and the rule is not kept.
  await form.getByLabel("Name").fill("M".repeat(4_100));
  await form.getByRole("button", { name: "Add rule" }).click();
  await form.getByText("This text is too long. Shorten it and try again.").waitFor({ timeout: 10_000 });
  assert.equal((await rules()).length, before, "nothing saved from a refused rule");
  await shot(page, "rule-refused");
  await form.getByLabel("Name").fill("Matatu fares");
  await form.getByRole("button", { name: "Add rule" }).click();
  await sheet.getByText("Rule added. Apply the rules to use it on the waiting lines.").waitFor({ timeout: 10_000 });
  const added = (await rules()).find((rule) => rule.label === "Matatu fares");
  assert.deepEqual(added.match, { descriptionIncludes: ["matatu", "boda"], descriptionRegex: "fare", direction: "out", minAbsAmount: 10_000, maxAbsAmount: 500_000, sources: ["ke.mpesa-business"] });
  assert.equal(added.priority, 60);
  assert.equal(added.target.accountId, id("6300"));
  await sheet.locator('[data-slot="rule"]').filter({ hasText: "Matatu fares" }).getByText("Added").waitFor();

  // Applied: the short fare fits the amount range, the long trip does not.
  await sheet.getByRole("button", { name: "Apply to waiting lines" }).click();
  await sheet.getByText("1 waiting line got a new suggestion.").waitFor({ timeout: 10_000 });
  await shot(page, "rules-applied");
  await sheet.getByRole("button", { name: "Delete the rule Matatu fares" }).click();
  await sheet.getByText("Delete this rule?").waitFor();
  await sheet.getByRole("button", { name: "Delete", exact: true }).click();
  await sheet.locator('[data-slot="rule"]').filter({ hasText: "Matatu fares" }).waitFor({ state: "detached", timeout: 10_000 });
  const fare = async () => (await call("listStatementLines", ["new"])).find((row) => row.description === "Matatu fare town");
  assert.equal((await fare()).suggestedAccountId, null, "the deleted rule's suggestion went with it");

  // A pack rule deleted comes back with the pack's rules; a second restore finds nothing to do.
  await sheet.getByRole("button", { name: 'Delete the rule text has "kplc" · money out' }).click();
  await sheet.getByRole("button", { name: "Delete", exact: true }).click();
  await sheet.getByText('text has "kplc" · money out').waitFor({ state: "detached", timeout: 10_000 });
  await sheet.getByRole("button", { name: "Restore built-in rules" }).click();
  await sheet.getByText("1 built-in rule restored.").waitFor({ timeout: 10_000 });
  await sheet.getByText('text has "kplc" · money out').waitFor();
  await sheet.getByRole("button", { name: "Restore built-in rules" }).click();
  await sheet.getByText("Every built-in rule is already there.").waitFor({ timeout: 10_000 });
  await sheet.getByRole("button", { name: "Close" }).click();
  await page.waitForURL((url) => !url.searchParams.has("rules"));

  // A category picked and not posted is kept as the user's own; then learned as a rule.
  await pickCategory(page, row(page, "JANE WANJIRU"), "service", /^Service income/);
  const jane = async () => (await call("listStatementLines", ["new"])).find((row) => row.counterparty === "JANE WANJIRU");
  await waitUntil(async () => (await jane()).suggestionSource === "user");
  assert.deepEqual([(await jane()).suggestionSource, (await jane()).suggestedAccountId], ["user", id("4100")]);
  await page.getByRole("button", { name: /^Always use this category for lines like JANE WANJIRU/ }).click();
  const learning = page.getByRole("dialog", { name: "Always use this category" });
  await learning.getByText("Who it is with: JANE WANJIRU").waitFor();
  await shot(page, "learn-rule");
  await learning.getByRole("button", { name: "Make a rule" }).click();
  await learning.waitFor({ state: "detached", timeout: 10_000 });
  await page.getByText("Lines like this will be suggested Service income.").waitFor();
  const learned = (await rules()).find((rule) => rule.id.startsWith("user."));
  assert.deepEqual(learned.match, { descriptionIncludes: ["JANE WANJIRU"], direction: "in" });
  assert.equal(learned.target.accountId, id("4100"));
  assert.deepEqual(page.problems, []);
});

test("review in a VAT-registered book: an M-PESA sale posted with the VAT recording money offers, a rule that carries VAT, and the VAT screen finds no sale without VAT", async () => {
  const { page, call } = await pageOnSetUpBook(harness, "/money/review");
  await page.setViewportSize({ width: 1280, height: 1000 });
  await call("setBusinessProfile", [{ vatRegistered: true, taxId: "P051234567X" }]);
  const accounts = await call("listAccounts");
  const id = (code) => accounts.find((account) => account.code === code).id;
  await call("importStatement", [
    {
      moneyAccountId: id("1010"),
      sourceFileName: "march.csv",
      lines: [
        { date: "2026-03-06", description: "Merchant Payment", amount: 370_000, counterparty: "PETER OTIENO", source: "ke.mpesa-business" },
        { date: "2026-03-07", description: "Matatu fare town", amount: -15_000, source: "ke.mpesa-business" },
        { date: "2026-03-08", description: "Merchant Payment", amount: 100_000, counterparty: "SHULE YETU SCHOOL", source: "ke.mpesa-business" },
      ],
    },
  ]);
  await page.reload();
  await count(page).filter({ hasText: "3 lines" }).waitFor({ timeout: 20_000 });

  // A rule carries the VAT of what it matches: the school's exempt fees.
  await page.getByRole("button", { name: "Rules", exact: true }).click();
  const sheet = page.getByRole("dialog", { name: "Category rules" });
  await sheet.getByRole("button", { name: "Add a rule" }).click();
  const form = sheet.getByRole("form", { name: "New rule" });
  await form.getByLabel("Text has any of").fill("shule yetu");
  const picker = form.getByRole("combobox", { name: "Suggest the category" });
  await picker.click();
  await picker.fill("sales");
  await page.getByRole("option", { name: /^Sales/ }).first().click();
  await form.getByRole("combobox", { name: "VAT included" }).click();
  await page.getByRole("option", { name: "VAT Exempt" }).click();
  await form.getByLabel("Name").fill("School fees");
  await form.getByRole("button", { name: "Add rule" }).click();
  await sheet.locator('[data-slot="rule"]').filter({ hasText: "School fees" }).getByText(/VAT Exempt/).waitFor({ timeout: 10_000 });
  assert.equal((await call("listRules")).find((rule) => rule.label === "School fees").taxClass, "exempt");
  await shot(page, "rule-vat");
  await sheet.getByRole("button", { name: "Apply to waiting lines" }).click();
  await sheet.getByText("1 waiting line got a new suggestion.").waitFor({ timeout: 10_000 });
  await sheet.getByRole("button", { name: "Close" }).click();
  const school = row(page, "SHULE YETU");
  await school.getByText("Suggested by a rule").waitFor({ timeout: 10_000 });
  await school.getByRole("combobox", { name: /^VAT for / }).filter({ hasText: "VAT Exempt" }).waitFor();

  // A sale to Sales starts at standard VAT as the record form does; a fare to an expense, with no eTIMS invoice, starts at none.
  const sale = row(page, "PETER OTIENO");
  await pickCategory(page, sale, "sales", /^Sales/);
  const saleVat = sale.getByRole("combobox", { name: /^VAT for / });
  await saleVat.filter({ hasText: "VAT 16%" }).waitFor({ timeout: 10_000 });
  await page.getByRole("searchbox", { name: "Search categories" }).waitFor({ state: "detached" });
  await shot(page, "vat-sale-picked");
  const fare = row(page, "Matatu fare");
  await pickCategory(page, fare, "transport", /Transport/);
  await fare.getByRole("combobox", { name: /^VAT for / }).filter({ hasText: "No VAT" }).waitFor();
  await shot(page, "vat-choice");
  await sale.getByRole("button", { name: /^Post / }).click();
  await count(page).filter({ hasText: "2 lines" }).waitFor({ timeout: 10_000 });
  await school.getByRole("button", { name: /^Post / }).click();
  await count(page).filter({ hasText: "1 line" }).waitFor({ timeout: 10_000 });

  const vat = await call("entryVat", [{ from: "2026-03-01", to: "2026-03-31" }]);
  assert.deepEqual(
    vat.map((row) => [row.kind, row.taxClass, row.net, row.vat]),
    [
      ["sale", "standard", 318_966, 51_034],
      ["sale", "exempt", 100_000, 0],
    ],
  );
  assert.equal(await call("salesWithoutVat", [{ from: "2026-03-01", to: "2026-03-31" }]), 0);

  await page.goto("/tax?open=ke.vat");
  const detail = page.locator("[data-slot=tax-working-detail]");
  await detail.getByText(/March 2026/).first().waitFor({ timeout: 20_000 });
  await detail.getByText(/510\.34/).first().waitFor({ timeout: 10_000 });
  assert.equal(await detail.locator("[data-slot=sales-without-vat]").count(), 0);
  await shot(page, "vat-screen");
  assert.deepEqual(page.problems, []);
});

test("review at 390 px wide: the waiting lines as cards", async () => {
  const { page, call } = await pageOnSetUpBook(harness, "/money/review");
  await page.setViewportSize({ width: 390, height: 844 });
  const accounts = await call("listAccounts");
  const mpesa = accounts.find((account) => account.code === "1010").id;
  const lines = [
    { date: "2026-03-02", description: "Merchant Payment JANE W", amount: 45_000, source: "ke.mpesa-business" },
    { date: "2026-03-03", description: "KPLC PREPAID", amount: -2_000_00, source: "ke.mpesa-business" },
    { date: "2026-03-04", description: "Pay Bill Charge", amount: -1_500, source: "ke.mpesa-business" },
  ];
  await call("importStatement", [{ moneyAccountId: mpesa, lines, sourceFileName: "march.csv" }]);
  await page.reload();
  await count(page).filter({ hasText: "3 lines" }).waitFor({ timeout: 20_000 });
  await shot(page, "390px");
  // A long list of rules comes fifty at a time.
  const fees = accounts.find((account) => account.code === "6900").id;
  const packRules = (await call("listRules")).length;
  for (let n = 0; n < 50; n += 1) await call("addRule", [{ priority: 5, match: { descriptionIncludes: [`fee ${n}`] }, accountId: fees, label: `Fee ${n}` }]);
  await page.getByRole("button", { name: "Rules", exact: true }).click();
  const sheet = page.getByRole("dialog", { name: "Category rules" });
  await sheet.getByText('text has "kplc" · money out').waitFor();
  assert.equal(await sheet.locator('[data-slot="rule"]').count(), 50);
  await sheet.getByRole("button", { name: `Show ${packRules} more` }).click();
  await sheet.locator('[data-slot="rule"]').nth(49 + packRules).waitFor();
  await sheet.getByRole("button", { name: "Add a rule" }).click();
  await shot(page, "rules-390px");
  assert.deepEqual(page.problems, []);
});

test("review: moves between own accounts recorded as transfers, suggested and picked by hand, a warning answered with a reason", async () => {
  const { page, call } = await pageOnSetUpBook(harness, "/money/review");
  await page.setViewportSize({ width: 1280, height: 1000 });
  const accounts = await call("listAccounts");
  const id = (code) => accounts.find((account) => account.code === code).id;
  const mpesa = (date, description, amount) => ({ date, description, amount, source: "mpesa.csv" });
  const bank = (date, description, amount) => ({ date, description, amount, source: "bank.csv" });
  await call("importStatement", [{ moneyAccountId: id("1010"), sourceFileName: "mpesa.csv", lines: [mpesa("2026-03-03", "Withdraw to bank account", -500_000), mpesa("2026-03-10", "Float to shop", -1_000_000)] }]);
  await call("importStatement", [{ moneyAccountId: id("1020"), sourceFileName: "bank.csv", lines: [bank("2026-03-04", "Funds from M-PESA", 500_000), bank("2026-03-10", "Deposit shop", 960_000)] }]);
  await page.reload();

  // The same amount a day apart is offered as a transfer.
  const moves = page.locator('[data-slot="transfer-suggestions"]');
  await moves.getByText(/KSh 5,000\.00 from M-PESA to Bank account/).waitFor({ timeout: 20_000 });
  // Hidden, the suggestion leaves the list and waits among the hidden ones to be shown again.
  await moves.getByRole("button", { name: "Not a transfer" }).click();
  await moves.waitFor({ state: "detached", timeout: 10_000 });
  const hidden = page.locator('[data-slot="hidden-suggestions"]');
  await hidden.getByRole("button", { name: "Hidden suggestions (1)" }).click();
  await hidden.getByText(/Transfer: Withdraw to bank account .*and Funds from M-PESA/).waitFor();
  await shot(page, "transfer-hidden");
  assert.equal((await call("dismissedSuggestions")).length, 1);
  await hidden.getByRole("button", { name: "Show again" }).click();
  await hidden.waitFor({ state: "detached", timeout: 10_000 });
  assert.deepEqual(await call("dismissedSuggestions"), []);
  await moves.getByRole("button", { name: "Record transfer" }).click();
  let recording = page.getByRole("dialog", { name: "Record a transfer" });
  await recording.getByRole("button", { name: "Record transfer" }).click();
  await recording.waitFor({ state: "detached", timeout: 10_000 });
  await count(page).filter({ hasText: "2 lines" }).waitFor();

  // 400 of 10,000 lost on the way is no suggestion; picked by hand, the engine warns.
  await row(page, "Float to shop").getByRole("checkbox", { name: "Select" }).check();
  await row(page, "Deposit shop").getByRole("checkbox", { name: "Select" }).check();
  await page.getByRole("button", { name: "Record as transfer" }).click();
  recording = page.getByRole("dialog", { name: "Record a transfer" });
  await recording.getByText("Lost on the way: KSh 400.00").waitFor();
  await recording.getByRole("button", { name: "Record transfer" }).click();
  await recording.getByText("The fee is a large share of the amount. Add a reason to record it anyway.").waitFor({ timeout: 10_000 });
  await shot(page, "transfer-warned");
  assert.equal((await call("listStatementLines", ["new"])).length, 2, "nothing posted while warned");
  await recording.getByLabel("Reason to record it anyway").fill("The bank charged its agent fee");
  await recording.getByRole("button", { name: "Record transfer" }).click();
  await recording.waitFor({ state: "detached", timeout: 10_000 });
  await page.getByText("Nothing to review", { exact: true }).waitFor();
  const posted = await call("listStatementLines", ["posted"]);
  assert.equal(posted.length, 4);
  assert.equal(new Set(posted.map((line) => line.entryId)).size, 2, "one transfer entry holds each pair");
  const fee = (await call("reconEvents")).find((event) => event.action === "transfer-fee" && /agent fee/.test(event.detail));
  assert.ok(fee, "the reason is kept with the transfer");
  assert.deepEqual(page.problems, []);
});

test("review: a payment already recorded is offered as its entry, never posted again as income", async () => {
  const { page, call } = await pageOnSetUpBook(harness, "/money/review");
  await page.setViewportSize({ width: 1280, height: 1000 });
  const accounts = await call("listAccounts");
  const mpesa = accounts.find((account) => account.role === "mobileMoney");
  await call("setBusinessProfile", [{ tillNumber: "5123456" }]);
  const alice = await call("upsertContact", [{ kind: "customer", name: "Alice Muthoni", phone: "0722000111" }]);
  const invoice = await call("createInvoice", [
    { contactId: alice.id, issueDate: "2026-02-25", dueDate: "2026-03-10", lines: [{ description: "Maize flour", quantity: 1, unitPrice: 120_000, taxRateBps: 0 }] },
  ]);
  await call("recordInvoicePayment", [invoice.id, { date: "2026-03-02", moneyAccountId: mpesa.id }]);
  assert.equal((await call("getInvoice", [invoice.id])).status, "paid");
  const entriesBefore = (await call("listEntries", [{}])).length;

  await importTillStatement(page);
  // The statement names the book's own till: it goes into that M-PESA account, where the payment is.
  assert.deepEqual([...new Set((await call("listStatementLines", [null])).map((line) => line.moneyAccountId))], [mpesa.id]);
  assert.equal((await call("listAccounts")).filter((account) => account.role === "mobileMoney").length, 1, "no second M-PESA account");
  const alicesLine = row(page, "ALICE MUTHONI");
  await alicesLine.waitFor({ timeout: 20_000 });
  await alicesLine.getByText(/^Already recorded: Payment for INV-0001 .*,\s2\sMar$/).waitFor({ timeout: 20_000 });
  await page.getByText(/1 already recorded/).waitFor();
  // Brian's payment has no entry yet: the rule's category stands for it.
  await row(page, "BRIAN KIPTOO").getByText("Suggested by a rule").waitFor();
  assert.equal(await alicesLine.getByText("Suggested by a rule").count(), 0);
  const post = alicesLine.getByRole("button", { name: /^Post / });
  assert.match((await post.getAttribute("class")) ?? "", /\bborder\b/, "Post steps back behind Link");
  await shot(page, "recorded-waiting");

  // Posting both lines at once books Brian's only; Alice's waits for its link.
  await alicesLine.getByRole("checkbox", { name: "Select" }).check();
  await row(page, "BRIAN KIPTOO").getByRole("checkbox", { name: "Select" }).check();
  await page.getByRole("button", { name: "Post selected" }).click();
  await row(page, "BRIAN KIPTOO").waitFor({ state: "detached", timeout: 10_000 });
  assert.equal((await call("listEntries", [{}])).length, entriesBefore + 1, "one entry, for Brian's sale");

  await alicesLine.getByRole("button", { name: /^Link / }).click();
  const linking = page.getByRole("dialog", { name: "Match this line" });
  await linking.getByText(/already booked/).waitFor();
  await shot(page, "recorded-link");
  await linking.getByRole("button", { name: "Match", exact: true }).click();
  await linking.waitFor({ state: "detached", timeout: 10_000 });
  await alicesLine.waitFor({ state: "detached", timeout: 10_000 });
  const posted = await call("listStatementLines", ["posted"]);
  const alices = posted.find((line) => /ALICE/.test(`${line.counterparty} ${line.description}`));
  assert.ok(alices?.entryId, "the line is linked to the payment's entry");
  assert.equal((await call("listEntries", [{}])).length, entriesBefore + 1, "the payment is in the books once");
  await shot(page, "recorded-linked");
  assert.deepEqual(page.problems, []);
});
