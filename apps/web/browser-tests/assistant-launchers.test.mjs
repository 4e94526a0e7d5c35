// Asking the assistant from where the person is, in Chromium through the real
// engine and the loopback assistant service: the reports screen's "Ask about
// this page" asks about the report and period on screen and "Explain with
// Tavoro" asks its profit-and-loss question about this report and period; a
// transaction's sheet opens the bar about that transaction with the box ready
// for the person's words. On cloud books the owner pages through the
// assistant's activity and picks one member's changes.
// Screenshots go to build/web-screenshots/assistant-launchers-*.png.
import assert from "node:assert/strict";
import { test } from "node:test";
import { assistantOf } from "../../../tests/fakes/web-service/assistant.mjs";
import { harnessForFile, screenshots, waitUntil } from "./helpers.mjs";
import { accountsByCode, cloudAssistantPage, cloudBookWithMember, ownerPage } from "./assistant-helpers.mjs";

const shot = screenshots("assistant-launchers");
const harness = await harnessForFile({ webService: true });
const EXPLAIN =
  "Explain this profit and loss in plain words: did the business make money, what were the biggest costs, what changed from the period before, and one thing to watch.";
const FALLBACK = "I can only answer the questions this test service knows.";

/** The turns of the service's conversations, in the order they began: what was asked, and what it was about. */
function turnsOf(service) {
  return [...service.threads.values()].flatMap((thread) => thread.turns.map((turn) => ({ text: turn.text, about: turn.context?.about ?? null })));
}

test("the reports screen asks about its page and explains its profit and loss; a transaction's sheet asks about it", async () => {
  const { page, service, call } = await ownerPage(harness, "/reports?preset=custom&from=2026-11-01&to=2026-11-30");
  await page.getByText("Money you spent on the business").first().waitFor({ timeout: 20_000 });
  await shot(page, "reports");

  await page.getByRole("button", { name: "Ask about this page" }).click();
  const bar = page.getByRole("dialog", { name: "Ask Tavoro" });
  await bar.getByText(FALLBACK).waitFor({ timeout: 20_000 });
  assert.deepEqual(turnsOf(service), [{ text: "Explain the “Did I make money?” report for 1 Nov 2026 – 30 Nov 2026 in plain words.", about: null }]);
  await page.keyboard.press("Escape");
  await bar.waitFor({ state: "detached" });

  await page.getByRole("button", { name: "Explain with Tavoro" }).click();
  await waitUntil(() => turnsOf(service).length === 2);
  await bar.getByText(EXPLAIN).waitFor();
  assert.deepEqual(turnsOf(service)[1], { text: EXPLAIN, about: { kind: "report", id: "profit_and_loss", from: "2026-11-01", to: "2026-11-30" } });
  await bar.getByText(FALLBACK).nth(1).waitFor({ timeout: 20_000 });
  await shot(page, "explained");
  await page.keyboard.press("Escape");
  await bar.waitFor({ state: "detached" });

  // A transaction: the bar opens about it, waiting for the person's own question.
  const [fuel] = (await call("moneyHistory", [{ limit: 50, offset: 0 }])).rows.filter((row) => row.memo === "Shell Thika Road");
  await page.goto("/money");
  await page.getByText("Shell Thika Road").first().click({ timeout: 20_000 });
  const sheet = page.getByRole("dialog", { name: "Shell Thika Road" });
  await sheet.getByRole("button", { name: "Ask about this" }).click();
  const box = bar.getByRole("textbox", { name: "Your message" });
  await waitUntil(async () => (await box.inputValue()) === "About this transaction, “Shell Thika Road”: ");
  assert.equal(turnsOf(service).length, 2, "nothing is asked before the person sends it");
  await shot(page, "transaction");
  await box.press("End");
  await box.pressSequentially("why is it under fuel?");
  await bar.getByRole("button", { name: "Send" }).click();
  await waitUntil(() => turnsOf(service).length === 3);
  assert.deepEqual(turnsOf(service)[2], { text: "About this transaction, “Shell Thika Road”: why is it under fuel?", about: { kind: "transaction", id: fuel.entryId } });
});

test("on cloud books the owner pages through the assistant's activity and picks one member's changes", async () => {
  const fake = harness.webService;
  const OWNER = "nyambura@example.com";
  const MEMBER = "kamau@example.com";
  const BOOK = "Nyambura Hardware";
  const { book, call } = await cloudBookWithMember(fake, {
    owner: OWNER,
    member: MEMBER,
    memberName: "Kamau",
    role: "Bookkeeper",
    perms: ["money.view", "money.edit", "sales.view", "purchases.view", "people.view", "reports.view"],
    name: BOOK,
  });
  const codes = await accountsByCode((method, args = []) => call(book, OWNER, method, args));
  const propose = (email, n) =>
    call(book, email, "aiChangeSave", [
      {
        callId: `${email}-${n}`,
        title: `${email === OWNER ? "Fuel" : "Airtime"} ${n}`,
        operations: [
          { op: "transaction.create", date: "2026-12-01", accountId: codes["1000"], amount: String(100 + n), direction: "out", categoryId: codes["6300"], details: `Fuel ${n}`, amount_basis: "inclusive" },
        ],
      },
    ]);
  // Each leaves a name in the book's audit, which the activity names them by.
  await call(book, MEMBER, "recordMoney", [{ direction: "out", amount: 5_000, moneyAccountId: codes["1000"], categoryAccountId: codes["6300"], date: "2026-11-30", memo: "Matatu fare" }]);
  for (let n = 1; n <= 21; n += 1) await propose(OWNER, n);
  for (let n = 1; n <= 2; n += 1) await propose(MEMBER, n);
  assert.ok(assistantOf(fake.state));

  const page = await cloudAssistantPage(harness, book, OWNER, BOOK);
  await page.goto("/settings/assistant");
  const activity = page.locator("[data-slot=card]").filter({ hasText: "Recent assistant activity" });
  const rows = activity.locator("[data-slot=assistant-activity]");
  await waitUntil(async () => (await rows.count()) === 20, 30_000);
  await activity.getByRole("button", { name: "Show more" }).click();
  await waitUntil(async () => (await rows.count()) === 23);
  assert.equal(await activity.getByRole("button", { name: "Show more" }).count(), 0, "the last page has no next");
  await shot(page, "activity-all");

  await activity.getByRole("combobox", { name: "Whose changes" }).click();
  await page.getByRole("option", { name: "Kamau" }).click();
  await waitUntil(async () => (await rows.count()) === 2);
  assert.deepEqual((await rows.allInnerTexts()).map((text) => text.split("\n")[0]).sort(), ["Airtime 1", "Airtime 2"]);
  await activity.getByText("What the assistant proposed and applied for Kamau.").waitFor();
  await shot(page, "activity-member");
});
