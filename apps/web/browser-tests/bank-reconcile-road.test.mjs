// The bank match on `/money/reconcile` in Chromium through the real engine, with the
// clocks fixed: the bank account matched as at the month end from its imported
// statement, one item ticked and the bank's fee booked as the difference, signed off;
// a change to a matched line refused in the engine's words; reopened with a reason,
// and the check of the record of matching work shown. Also: a book with nothing to
// match and the engine's refusal, an account of a few hundred lines, 390 px, and the
// three sign-off steps with a second reviewer asked for, refused and overridden.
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

  const events = (await call("reconEvents")).map((event) => event.action);
  for (const action of ["statement-balance", "book-difference", "lock", "unlock"]) assert.ok(events.includes(action), action);
  const unlock = (await call("reconEvents")).find((event) => event.action === "unlock");
  assert.match(unlock.detail, /Fee under query/);
  assert.equal((await call("verifyReconChain")).ok, true);
  assert.deepEqual(page.problems, []);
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

test("reconcile: sign-off in three steps with a second reviewer, the engine's refusals shown in the forms", async () => {
  const { page, call, id } = await open((id) => `/money/reconcile?account=${id("1020")}&asAt=2026-03-31`);
  const bank = id("1020");
  await call("importStatement", [{ moneyAccountId: bank, sourceFileName: "march.csv", lines: [{ date: "2026-03-10", description: "Deposit", amount: 10_000_000, balance: 10_000_000, source: "bank.csv" }] }]);
  const entry = await call("postEntry", [{ date: "2026-03-10", memo: "Takings banked", source: "manual", lines: [{ accountId: bank, amount: 10_000_000 }, { accountId: id("4000"), amount: -10_000_000 }] }, null]);
  await call("linkStatementLine", [{ lineId: (await call("listStatementLines", ["new"]))[0].id, entryId: entry.id }]);

  await page.getByRole("button", { name: "Sign-off settings" }).click();
  const settings = page.getByRole("dialog", { name: "Sign-off settings" });
  await settings.getByLabel("Ask a second person to review").check();
  await settings.getByRole("button", { name: "Save" }).click();
  await settings.getByText("Switch on sign-off to ask a second person to review.").waitFor({ timeout: 10_000 });
  await settings.getByLabel("Prepare, review, then sign off each bank match").check();
  await settings.getByRole("button", { name: "Save" }).click();
  await settings.waitFor({ state: "detached", timeout: 10_000 });
  assert.equal((await call("getReconSettings")).requireSeparateReviewer, true);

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
