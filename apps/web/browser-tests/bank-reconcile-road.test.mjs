// The bank match on `/money/reconcile` in Chromium through the real engine, with the
// clocks fixed: the bank account matched as at the month end from its imported
// statement, one item ticked and the bank's fee booked as the difference, signed off;
// a change to a matched line refused in the engine's words; reopened with a reason,
// and the check of the record of matching work shown. Also: a book with nothing to
// match and the engine's refusal, an account of a few hundred lines, 390 px, and the
// three sign-off steps with a second reviewer asked for, refused and overridden; the
// statement's printed balances corrected, once refused under the signed match; the
// steps of the record for the account and the whole book; the matching settings with
// bad input at the fields and the engine's limits in the form; several lines matched
// together with a difference, refused above the tolerance without a note.
import assert from "node:assert/strict";
import path from "node:path";
import { test } from "node:test";
import { harnessForFile, pageOnSetUpBook, screenshots, SHOTS } from "./helpers.mjs";

const harness = await harnessForFile({ clock: "2026-04-05T07:00:00Z" });
const shot = screenshots("bank-reconcile");
const figures = (page) => page.locator('[data-slot="recon-figures"]');
const status = (page) => page.locator('[data-slot="recon-status"]');

async function open(path, viewport = { width: 1280, height: 1000 }) {
  const opened = await pageOnSetUpBook(harness, "/money/reconcile");
  await opened.page.setViewportSize(viewport);
  await opened.page.getByRole("heading", { level: 1, name: "Match with bank" }).waitFor({ timeout: 20_000 });
  const accounts = await opened.call("listAccounts");
  const id = (code) => accounts.find((account) => account.code === code).id;
  if (path) await opened.page.goto(path(id));
  return { ...opened, id };
}

async function march(call, id) {
  const bank = id("1020");
  const line = (date, description, amount, balance) => ({ date, description, amount, balance, source: "bank.csv" });
  await call("importStatement", [
    {
      moneyAccountId: bank,
      sourceFileName: "kcb-march.csv",
      lines: [line("2026-03-05", "Till takings deposit", 5_000_000, 5_000_000), line("2026-03-12", "KPLC PREPAID", -200_000, 4_800_000), line("2026-03-31", "Ledger fee", -15_000, 4_785_000)],
    },
  ]);
  const post = async (date, memo, amount, other) =>
    (await call("postEntry", [{ date, memo, source: "manual", lines: [{ accountId: bank, amount }, { accountId: id(other), amount: -amount }] }, null])).id;
  const takings = await post("2026-03-05", "Till takings", 5_000_000, "4000");
  const power = await post("2026-03-12", "Electricity", -200_000, "6200");
  await post("2026-03-28", "Cash deposited late", 300_000, "4000");
  const lines = await call("listStatementLines", ["new"]);
  const lineId = (description) => lines.find((row) => row.description === description).id;
  await call("linkStatementLine", [{ lineId: lineId("Till takings deposit"), entryId: takings }]);
  await call("linkStatementLine", [{ lineId: lineId("KPLC PREPAID"), entryId: power }]);
  return bank;
}

test("reconcile: matched at the month end, a difference booked, signed off, a change refused, reopened", async () => {
  const { page, call, id } = await open((id) => `/money/reconcile?account=${id("1020")}&asAt=2026-03-31`);
  const bank = await march(call, id);
  await page.reload();
  const start = page.locator('[data-slot="recon-new"]');
  await start.getByText("The imported statement says KSh 47,850.00 on 31 Mar 2026.").waitFor({ timeout: 20_000 });
  const balance = start.getByLabel("Statement balance");
  assert.equal(await balance.inputValue(), "47,850.00");
  await balance.fill("forty");
  await start.getByRole("button", { name: "Save" }).click();
  await start.getByText("Enter an amount like 1,500 or -1,500.50").waitFor();
  assert.deepEqual(await call("reconciliationSummaries", [bank]), [], "nothing saved from a balance that cannot be read");
  await balance.fill("47,850.00");
  await shot(page, "start");
  await start.getByRole("button", { name: "Save" }).click();

  await status(page).filter({ hasText: "In progress" }).waitFor({ timeout: 20_000 });
  await figures(page).getByText("−KSh 150.00").waitFor();
  // The tick shows once the engine has answered the match afresh.
  await page.getByRole("checkbox", { name: "Tick Ledger fee" }).click();
  await page.locator('input[aria-label="Tick Ledger fee"]:checked').waitFor({ timeout: 10_000 });
  await shot(page, "draft");

  await page.getByRole("button", { name: "Book the difference" }).click();
  const booking = page.getByRole("dialog", { name: "Book the difference" });
  const picker = booking.getByRole("combobox", { name: "Book it to" });
  await picker.click();
  await picker.fill("charges");
  await page.getByRole("option", { name: /charges/i }).first().click();
  await booking.getByLabel("Note").fill("March ledger fee");
  await booking.getByRole("button", { name: "Book", exact: true }).click();
  await booking.waitFor({ state: "detached", timeout: 10_000 });
  await figures(page).getByText("Matched").waitFor();

  await page.getByRole("button", { name: "Sign off", exact: true }).click();
  const signing = page.getByRole("dialog", { name: "Sign off this bank match" });
  await signing.getByLabel("Your name").fill("Amina Otieno");
  await signing.getByRole("button", { name: "Sign off", exact: true }).click();
  await signing.waitFor({ state: "detached", timeout: 10_000 });
  await status(page).filter({ hasText: "Signed off" }).waitFor();
  await page.locator('[data-slot="recon-signed"]').getByText(/Signed off by Amina Otieno on 5 Apr 2026/).waitFor();
  await page.locator('[data-slot="recon-chain"]').getByText("Checked: every step of bank matching on this book is whole.").waitFor();
  await shot(page, "signed");

  // The statement's balances sit under the signed match too: the correction is refused.
  const statements = page.locator('[data-slot="recon-statements"]');
  await statements.getByText(/closing KSh 47,850\.00/).waitFor();
  await statements.getByRole("button", { name: "Correct the balances of kcb-march.csv" }).click();
  let correcting = page.getByRole("dialog", { name: "Correct the statement's balances" });
  await correcting.getByLabel("Closing balance").fill("47,900.00");
  await correcting.getByRole("button", { name: "Save" }).click();
  await correcting.getByText("This changes a signed-off bank match. Reopen it first").waitFor({ timeout: 10_000 });
  await correcting.getByRole("button", { name: "Cancel" }).click();
  // What was typed is thrown away only once that is said.
  await page.getByRole("dialog", { name: "Leave without saving?" }).getByRole("button", { name: "Leave" }).click();
  assert.equal((await call("listStatements", [bank]))[0].closingBalance, 4_785_000);

  // The matched electricity line is under the signed match: unmatching it is refused.
  await page.goto(`/money/review?show=posted&account=${bank}`);
  await page.getByRole("button", { name: /^Unmatch KPLC PREPAID/ }).click({ timeout: 20_000 });
  const unmatching = page.getByRole("dialog", { name: "Unmatch this line?" });
  await unmatching.getByRole("button", { name: "Unmatch", exact: true }).click();
  await unmatching.getByText("This changes a signed-off bank match. Reopen it first.").waitFor({ timeout: 10_000 });
  await shot(page, "refused");
  await unmatching.getByRole("button", { name: "Go back" }).click();
  assert.equal((await call("listStatementLines", ["posted"])).length, 2);

  await page.goto(`/money/reconcile?account=${bank}&asAt=2026-03-31`);
  await status(page).filter({ hasText: "Signed off" }).waitFor({ timeout: 20_000 });
  await page.getByRole("button", { name: "Reopen" }).click();
  const reopening = page.getByRole("dialog", { name: "Reopen this bank match?" });
  await reopening.getByRole("button", { name: "Reopen" }).click();
  await reopening.getByText("Say why it is reopened.").waitFor();
  await reopening.getByLabel("Reason").fill("Fee under query");
  await reopening.getByRole("button", { name: "Reopen" }).click();
  await reopening.waitFor({ state: "detached", timeout: 10_000 });
  await status(page).filter({ hasText: "In progress" }).waitFor();
  await figures(page).getByText("Matched").waitFor();
  await page.locator('[data-slot="recon-chain"]').getByText("Checked: every step of bank matching on this book is whole.").waitFor();
  await shot(page, "reopened");

  // Reopened, the closing balance can be put right; what cannot be read is told at its field.
  await statements.getByRole("button", { name: "Correct the balances of kcb-march.csv" }).click();
  correcting = page.getByRole("dialog", { name: "Correct the statement's balances" });
  await correcting.getByLabel("Opening balance").fill("fifty");
  await correcting.getByLabel("Closing balance").fill("47,900.00");
  await correcting.getByLabel("Why it changes").fill("Last line of the PDF was cut off");
  await correcting.getByRole("button", { name: "Save" }).click();
  await correcting.getByText("Enter an amount like 1,500 or -1,500.50").waitFor();
  await shot(page, "balances-bad");
  assert.equal((await call("listStatements", [bank]))[0].closingBalance, 4_785_000, "nothing saved from a balance that cannot be read");
  await correcting.getByLabel("Opening balance").fill("");
  await correcting.getByRole("button", { name: "Save" }).click();
  await correcting.waitFor({ state: "detached", timeout: 10_000 });
  await statements.getByText(/opening not given · closing KSh 47,900\.00/).waitFor();
  const [corrected] = await call("listStatements", [bank]);
  assert.deepEqual([corrected.openingBalance, corrected.closingBalance], [null, 4_790_000]);

  // The record's steps: this account's, newest first, then the whole book's.
  const chain = page.locator('[data-slot="recon-chain"]');
  await chain.getByRole("button", { name: "Show the steps" }).click();
  const steps = chain.getByRole("list", { name: "Steps" });
  await steps.getByRole("listitem").first().getByText("Statement balances corrected").waitFor({ timeout: 10_000 });
  await steps.getByText("Reopened · Fee under query").waitFor();
  await steps.getByText("Signed off", { exact: true }).waitFor();
  await steps.getByText("Statement imported").waitFor();
  assert.equal(await steps.getByText("Rule saved").count(), 0, "the pack's rules are no step of this account");
  await shot(page, "steps");
  await chain.getByRole("radio", { name: "Whole book" }).click();
  await steps.getByText("Rule saved").first().waitFor();

  const events = (await call("reconEvents")).map((event) => event.action);
  for (const action of ["statement-balance", "book-difference", "lock", "unlock", "statement-balances"]) assert.ok(events.includes(action), action);
  const unlock = (await call("reconEvents")).find((event) => event.action === "unlock");
  assert.match(unlock.detail, /Fee under query/);
  assert.equal((await call("verifyReconChain")).ok, true);
  assert.deepEqual(page.problems, []);
});

test("reconcile: opened without a choice, on the account with a statement and a date within books that start this month", async () => {
  const { page, call } = await pageOnSetUpBook(harness, "/", { startDate: "2026-04-01" });
  const accounts = await call("listAccounts");
  const mpesa = accounts.find((account) => account.role === "mobileMoney");
  await call("importStatement", [{ moneyAccountId: mpesa.id, sourceFileName: "mpesa-april.csv", lines: [{ date: "2026-04-02", description: "Till takings", amount: 250_000, balance: 250_000, source: "mpesa.csv" }] }]);
  await page.goto("/money/reconcile");
  await page.getByRole("heading", { level: 1, name: "Match with bank" }).waitFor({ timeout: 20_000 });
  const bankMatch = page.getByRole("search", { name: "Bank match" });
  await page.locator('[data-slot="recon-new"]').waitFor({ timeout: 20_000 });
  const [account, asAt] = (await bankMatch.innerText()).split("\n").filter((text) => /M-PESA|Cash|Bank|2026/.test(text));
  await shot(page, "starting-choices");
  assert.equal(account, "M-PESA", "the account with a statement, not the cash box");
  // Not today: signed off, a match as at today would refuse the rest of the day's takings.
  assert.match(asAt, /^2 Apr(il)? 2026$/, "the statement's last day, since the books start after the last month end");
});

test("reconcile: nothing imported, the engine asks for the balance; a few hundred lines; 390 px", async () => {
  const { page, call, id } = await open();
  const start = page.locator('[data-slot="recon-new"]');
  await start.getByText("Enter the balance your bank statement shows on this date.").waitFor({ timeout: 20_000 });
  await shot(page, "empty");
  await start.getByRole("button", { name: "Save" }).click();
  await start.getByText("Enter the statement balance for this date.").waitFor({ timeout: 10_000 });
  await shot(page, "error");

  const bank = id("1020");
  const lines = Array.from({ length: 300 }, (_, n) => {
    const day = String(1 + (n % 28)).padStart(2, "0");
    const amount = n % 3 === 0 ? 150_000 + n * 100 : -(20_000 + n * 37);
    return { date: `2026-02-${day}`, description: n % 3 === 0 ? `Deposit ${n}` : `Supplier payment ${n}`, amount, source: "bank.csv" };
  });
  const imported = await call("importStatement", [{ moneyAccountId: bank, sourceFileName: "february.csv", lines }]);
  assert.equal(imported.added, 300);
  await page.goto(`/money/review?account=${bank}`);
  await page.locator('[data-slot="review-count"]').filter({ hasText: "300 lines" }).waitFor({ timeout: 20_000 });
  await page.getByRole("button", { name: "Show 100 more" }).waitFor();
  await shot(page, "review-300");

  await page.goto(`/money/reconcile?account=${bank}&asAt=2026-02-28`);
  await start.getByLabel("Statement balance").fill("1,000.00");
  await start.getByRole("button", { name: "Save" }).click();
  await status(page).filter({ hasText: "In progress" }).waitFor({ timeout: 20_000 });
  await page.getByRole("radio", { name: "All (300)" }).waitFor();
  await shot(page, "items-300");

  await page.setViewportSize({ width: 390, height: 844 });
  await page.reload();
  await status(page).filter({ hasText: "In progress" }).waitFor({ timeout: 20_000 });
  // Three hundred cards make a page too long to look at: the first screenful tells.
  await page.screenshot({ path: path.join(SHOTS, "bank-reconcile-390px.png") });
  assert.deepEqual(page.problems, []);
});

test("reconcile: signed off with the name left empty, the record names the device's owner as the signer", async () => {
  const { page } = await open();
  const start = page.locator('[data-slot="recon-new"]');
  await start.getByLabel("Statement balance").fill("0.00", { timeout: 20_000 });
  await start.getByRole("button", { name: "Save" }).click();
  await status(page).filter({ hasText: "In progress" }).waitFor({ timeout: 20_000 });
  await page.getByRole("button", { name: "Sign off", exact: true }).click();
  const signing = page.getByRole("dialog", { name: "Sign off this bank match" });
  await signing.getByText("Left empty, it is signed by this device's owner.").waitFor();
  await signing.getByRole("button", { name: "Sign off", exact: true }).click();
  await signing.waitFor({ state: "detached", timeout: 10_000 });
  await status(page).filter({ hasText: "Signed off" }).waitFor();
  await page.locator('[data-slot="recon-signed"]').getByText("Signed off by Owner on 5 Apr 2026").waitFor();
  await shot(page, "signed-by-owner");
  assert.deepEqual(page.problems, []);
});

test("reconcile: sign-off in three steps with a second reviewer, the engine's refusals shown in the forms", async () => {
  const { page, call, id } = await open((id) => `/money/reconcile?account=${id("1020")}&asAt=2026-03-31`);
  const bank = id("1020");
  await call("importStatement", [{ moneyAccountId: bank, sourceFileName: "march.csv", lines: [{ date: "2026-03-10", description: "Deposit", amount: 10_000_000, balance: 10_000_000, source: "bank.csv" }] }]);
  const entry = await call("postEntry", [{ date: "2026-03-10", memo: "Takings banked", source: "manual", lines: [{ accountId: bank, amount: 10_000_000 }, { accountId: id("4000"), amount: -10_000_000 }] }, null]);
  await call("linkStatementLine", [{ lineId: (await call("listStatementLines", ["new"]))[0].id, entryId: entry.id }]);

  await page.getByRole("button", { name: "Matching settings" }).click();
  const settings = page.getByRole("dialog", { name: "Matching settings" });
  const defaults = await call("getReconSettings");
  assert.equal(await settings.getByLabel("Fee and difference tolerance").inputValue(), "500.00");
  // Text that cannot be read is told at its field; the engine's limits in its own words.
  const share = settings.getByLabel("Largest transfer fee (% of amount)");
  await share.fill("a lot");
  await settings.getByLabel("Transfer date window (± days)").fill("2.5");
  await settings.getByRole("button", { name: "Save" }).click();
  await settings.getByText("Enter a percentage like 3 or 2.5.").waitFor();
  await settings.getByText("Enter a whole number of days.").waitFor();
  await settings.getByLabel("Transfer date window (± days)").fill("5");
  await share.fill("2.5");
  for (const [label, bad, good, refusal] of [
    ["Largest transfer fee (% of amount)", "101", "2.5", "Use a transfer fee share from 0% to 100%"],
    ["Fee and difference tolerance", "-5", "100.00", "Use a non-negative transfer tolerance"],
    ["Already-booked match window (± days)", "91", "7", "Use an entry match window of 0 to 90 days"],
  ]) {
    const field = settings.getByLabel(label);
    await field.fill(bad);
    await settings.getByRole("button", { name: "Save" }).click();
    await settings.getByText(refusal).waitFor({ timeout: 10_000 });
    await field.fill(good);
  }
  await shot(page, "settings-refused");
  assert.deepEqual(await call("getReconSettings"), defaults, "nothing saved while refused");
  await settings.getByLabel("Request a separate reviewer").check();
  await settings.getByRole("button", { name: "Save" }).click();
  await settings.getByText("Switch on sign-off to ask a second person to review").waitFor({ timeout: 10_000 });
  await settings.getByLabel("Preparer and reviewer sign-off").check();
  await settings.getByRole("combobox", { name: "Fee account" }).click();
  await page.getByRole("option", { name: /bank charges/i }).click();
  await settings.getByRole("button", { name: "Save" }).click();
  await settings.waitFor({ state: "detached", timeout: 10_000 });
  const saved = await call("getReconSettings");
  assert.deepEqual(
    { ...saved, feeAccountId: saved.feeAccountId === id("6900") },
    { signOff: true, requireSeparateReviewer: true, transferMaxDifference: 10_000, transferMaxFeeBps: 250, transferWindowDays: 5, entryMatchWindowDays: 7, feeAccountId: true },
  );
  // The defaults fill the form without saving it.
  await page.getByRole("button", { name: "Matching settings" }).click();
  await settings.getByRole("button", { name: "Fill in the defaults" }).click();
  await settings.getByLabel("Fee and difference tolerance").and(page.locator('[value="500.00"]')).waitFor({ timeout: 10_000 });
  assert.equal(await share.inputValue(), "3");
  await shot(page, "settings-defaults");
  await settings.getByRole("button", { name: "Cancel" }).click();
  assert.equal((await call("getReconSettings")).transferMaxDifference, 10_000);

  await page.reload();
  const start = page.locator('[data-slot="recon-new"]');
  await start.getByText("The imported statement says KSh 100,000.00 on 10 Mar 2026.").waitFor({ timeout: 20_000 });
  await start.getByRole("button", { name: "Save" }).click();
  await figures(page).getByText("Matched").waitFor({ timeout: 20_000 });

  const sign = async (step, name, note) => {
    await page.getByRole("button", { name: step, exact: true }).click();
    const dialog = page.getByRole("dialog", { name: `${step} this bank match` });
    await dialog.getByLabel("Your name").fill(name);
    if (note) await dialog.getByLabel("Note").fill(note);
    await dialog.getByRole("button", { name: step, exact: true }).click();
    return dialog;
  };
  await (await sign("Prepare", "Amina Otieno")).waitFor({ state: "detached", timeout: 10_000 });
  await status(page).filter({ hasText: "Prepared" }).waitFor();
  const review = await sign("Review", "amina  otieno");
  await review.getByText("A separate reviewer is requested. Add a note to record an override.").waitFor({ timeout: 10_000 });
  await shot(page, "reviewer-refused");
  await review.getByLabel("Note").fill("Baraka is away this month");
  await review.getByRole("button", { name: "Review", exact: true }).click();
  await review.waitFor({ state: "detached", timeout: 10_000 });
  await status(page).filter({ hasText: "Reviewed" }).waitFor();
  await (await sign("Sign off", "Amina Otieno")).waitFor({ state: "detached", timeout: 10_000 });
  await status(page).filter({ hasText: "Signed off" }).waitFor();
  const signed = page.locator('[data-slot="recon-signed"]');
  await signed.getByText("Prepared by Amina Otieno on 5 Apr 2026").waitFor();
  await signed.getByText(/Reviewed by amina {2}otieno on 5 Apr 2026/).waitFor();
  await signed.getByText("Baraka is away this month", { exact: false }).waitFor();

  // Ticks of a signed-off match stay as they are, in the engine's words.
  await page.getByRole("checkbox", { name: "Tick Deposit" }).click();
  await page.locator('[data-slot="recon-error"]').getByText("Reopen the bank match before changing ticked lines.").waitFor({ timeout: 10_000 });
  await shot(page, "three-steps-signed");
  assert.deepEqual(page.problems, []);
});

test("reconcile: one statement line matched against two in the books, the difference booked, refused above the tolerance without a note", async () => {
  const { page, call, id } = await open((id) => `/money/reconcile?account=${id("1020")}&asAt=2026-03-31`);
  const bank = id("1020");
  await call("importStatement", [{ moneyAccountId: bank, sourceFileName: "cards.csv", lines: [{ date: "2026-03-20", description: "Card settlement", amount: 1_005_000, source: "bank.csv" }] }]);
  for (const [memo, amount] of [
    ["Card sales morning", 600_000],
    ["Card sales evening", 400_000],
  ]) {
    await call("postEntry", [{ date: "2026-03-20", memo, source: "manual", lines: [{ accountId: bank, amount }, { accountId: id("4000"), amount: -amount }] }, null]);
  }
  await page.reload();
  const start = page.locator('[data-slot="recon-new"]');
  await start.getByLabel("Statement balance").fill("10,050.00");
  await start.getByRole("button", { name: "Save" }).click();
  await status(page).filter({ hasText: "In progress" }).waitFor({ timeout: 20_000 });

  const select = (text) => page.getByRole("row").filter({ hasText: text }).getByRole("checkbox", { name: "Select" }).check();
  await select("Card settlement");
  await select("Card sales morning");
  await select("Card sales evening");
  await page.locator('[data-slot="recon-chosen"]').getByText("3 selected").waitFor();
  await page.getByRole("button", { name: "Match selected" }).click();
  const dialog = page.getByRole("dialog", { name: "Match these together" });
  const totals = dialog.locator('[data-slot="group-totals"]');
  await totals.getByText("KSh 10,050.00").waitFor();
  await totals.getByText("KSh 10,000.00").waitFor();
  await totals.getByText("KSh 50.00").waitFor();
  await dialog.getByText("Above KSh 500.00, your tolerance, it needs a note.").waitFor();

  // A part that cannot be read is told at it; the engine asks for the account, then the note.
  const evening = dialog.getByLabel("Part of Card sales evening matched");
  await evening.fill("four thousand");
  await dialog.getByRole("button", { name: "Match", exact: true }).click();
  await dialog.getByText("Enter an amount like 1,500 or -1,500.50").waitFor();
  await evening.fill("3,000.00");
  await totals.getByText("KSh 1,050.00").waitFor();
  await dialog.getByRole("button", { name: "Match", exact: true }).click();
  await dialog.getByText("Choose an adjustment account for the difference").waitFor({ timeout: 10_000 });
  const picker = dialog.getByRole("combobox", { name: "Book the difference to" });
  await picker.click();
  await picker.fill("service");
  await page.getByRole("option", { name: /Service income/ }).first().click();
  await dialog.getByRole("button", { name: "Match", exact: true }).click();
  await dialog.getByText("This match posts a difference above your tolerance. Add a note to post it").waitFor({ timeout: 10_000 });
  await shot(page, "group-refused");
  assert.equal((await call("listStatementLines", ["posted"])).length, 0, "nothing matched while refused");
  await evening.fill("4,000.00");
  await dialog.getByLabel("Note").fill("Card scheme rounding");
  await shot(page, "group");
  await dialog.getByRole("button", { name: "Match", exact: true }).click();
  await dialog.waitFor({ state: "detached", timeout: 10_000 });

  await figures(page).getByText("Matched").waitFor({ timeout: 10_000 });
  await page.getByRole("row").filter({ hasText: "Card settlement" }).getByText("· matched").waitFor();
  // The earlier matches list speaks of this one as it now stands, not as last saved.
  assert.equal(await page.locator('[data-slot="recon-history"]').getByText(/difference/).count(), 0);
  assert.equal((await call("listStatementLines", ["posted"])).length, 1);
  const adjustment = (await call("reconEvents")).find((event) => event.action === "adjustment");
  assert.equal(JSON.parse(adjustment.detail).amount, 5_000);
  await page.setViewportSize({ width: 390, height: 844 });
  await shot(page, "group-390px");
  assert.deepEqual(page.problems, []);
});
