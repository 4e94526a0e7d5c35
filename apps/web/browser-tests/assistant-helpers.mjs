// What the assistant's browser tests share: a signed-in owner on a set-up device
// book with some money recorded, the scripted service's state, and asking a
// question in the bar or on the assistant screen.
import assert from "node:assert/strict";
import { assistantOf } from "../../../tests/fakes/web-service/assistant.mjs";
import { openCloudRecord, pageBeforeTheInterface, pageOnSetUpBook, setUpCloudBook } from "./helpers.mjs";
import { cloudCaller } from "./people-seeds.mjs";

export const OWNER = "wanjiru@example.com";

/** The accounts a test names, by code, from the book's chart. */
export async function accountsByCode(call) {
  const accounts = await call("listAccounts");
  return Object.fromEntries(accounts.map((account) => [account.code, account.id]));
}

/**
 * A signed-in owner's page on a new book at `pathname`, with two fuel payments
 * and the rent from cash already recorded.
 */
export async function ownerPage(harness, pathname, { viewport = { width: 1280, height: 900 } } = {}) {
  const fake = harness.webService;
  // Each test starts a new conversation service; the owner stays signed up.
  delete fake.state.assistant;
  if (![...fake.state.users.values()].some((user) => user.email === OWNER)) fake.addUser({ email: OWNER, name: "Wanjiru" });
  harness.host.auth.token = fake.signIn(OWNER).token;
  const opened = await pageOnSetUpBook(harness, pathname, {
    viewport,
    prepare: async (call) => {
      const codes = await accountsByCode(call);
      const spend = (amount, category, memo, date) =>
        call("recordMoney", [{ direction: "out", amount, moneyAccountId: codes["1000"], categoryAccountId: codes[category], date, memo }]);
      await spend(250_000, "6300", "Shell Thika Road", "2026-11-03");
      await spend(120_000, "6300", "Diesel for the generator", "2026-11-20");
      await spend(1_500_000, "6000", "November rent", "2026-11-01");
    },
  });
  return { ...opened, fake, service: assistantOf(fake.state) };
}

/** Sends `text` from the conversation's box and waits for the turn to end. */
export async function askInThread(page, text) {
  await page.getByRole("textbox", { name: "Your message" }).fill(text);
  await page.getByRole("button", { name: "Send" }).click();
  await page.getByRole("button", { name: "Send" }).waitFor({ timeout: 20_000 });
}

/** The service saw every tool result it expected. */
export function assertResultsAsExpected(service) {
  assert.deepEqual(service.mismatches, []);
}

/** The tool results the page posted, in order: [tool name, ok, code]. */
export function postedResults(service, threadId) {
  const thread = service.threads.get(threadId);
  return thread.turns.flatMap((turn) => turn.reported.map(({ name, result }) => [name, result.ok, result.error?.code ?? null]));
}

/**
 * Cloud books of `owner` with one `member` of `role` and grants `perms`, set up
 * as a Kenyan company with the assistant on; `call(book, email, method, args)`
 * calls its engine as that person.
 */
export async function cloudBookWithMember(fake, { owner, member, memberName, role, perms, name }) {
  delete fake.state.assistant;
  fake.addUser({ email: owner, twoFactor: true });
  fake.addUser({ email: member, name: memberName });
  const book = fake.addBook({ owner, name, members: [{ email: member, role, perms }] });
  await setUpCloudBook(fake, book, { owner, name });
  const call = cloudCaller(fake);
  await call(book, owner, "setModuleEnabled", ["ai", true]);
  return { book, call };
}

/** The assistant screen of the cloud books, as `email` signed in sees it. */
export async function cloudAssistantPage(harness, book, email, name) {
  const fake = harness.webService;
  harness.host.auth.token = fake.signIn(email).token;
  const page = await pageBeforeTheInterface(harness);
  await openCloudRecord(page, { id: book.bookId, bookId: book.bookId, serverUrl: fake.origin, name });
  await page.goto("/assistant");
  await page.getByRole("heading", { level: 1, name: "Assistant" }).waitFor({ timeout: 30_000 });
  return page;
}
