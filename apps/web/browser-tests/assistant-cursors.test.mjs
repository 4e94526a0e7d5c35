// What the assistant service is handed as a Viewer reads on cloud books, in
// Chromium through the real engine: the customers by name (the assistant's
// find, a page of two and the page after it) and the whole list of 205 by the
// method's name (a page of 200 and the rest). The rows name each customer by
// the Viewer's alias, since names are not shared, and no cursor, nor anything
// else the service received, holds a customer's name.
// Screenshots go to build/web-screenshots/assistant-cursors-*.png.
import assert from "node:assert/strict";
import { test } from "node:test";
import { assistantOf, useScript } from "../../../tests/fakes/web-service/assistant.mjs";
import { harnessForFile, screenshots } from "./helpers.mjs";
import { askInThread, assertResultsAsExpected, cloudAssistantPage, cloudBookWithMember } from "./assistant-helpers.mjs";

const shot = screenshots("assistant-cursors");
const harness = await harnessForFile({ webService: true });
const CUSTOMERS = 205;
const nameOf = (i) => `Pager Customer ${String(i).padStart(3, "0")}`;

/** The names of `text`, as it reads and as the bytes a base64 text spells. */
function namesIn(text) {
  const spelled = [text, Buffer.from(text, "base64").toString("latin1")];
  return Array.from({ length: CUSTOMERS }, (_, i) => nameOf(i)).filter((name) => spelled.some((one) => one.includes(name)));
}

test("on cloud books no cursor the Viewer's assistant is handed holds a name the rows hide", async () => {
  const fake = harness.webService;
  const OWNER = "achieng@example.com";
  const VIEWER = "mutua@example.com";
  const BOOK = "Achieng Traders";
  const { book, call } = await cloudBookWithMember(fake, {
    owner: OWNER,
    member: VIEWER,
    memberName: "Mutua",
    role: "Viewer",
    // The built-in Viewer's grants.
    perms: ["sales.view", "purchases.view", "money.view", "stock.view", "people.view", "assets.view", "budgets.view", "reports.view", "tax.view"],
    name: BOOK,
  });
  const customers = Array.from({ length: CUSTOMERS }, (_, i) => ({ method: "upsertContact", args: [{ kind: "customer", name: nameOf(i) }] }));
  await call(book, OWNER, "batch", [customers]);

  const byName = { by: "name", descending: false };
  const service = assistantOf(fake.state);
  service.scripts.push({
    name: "customers-by-name",
    steps: [
      { calls: [{ id: "first", name: "books.find", arguments: { entity: "contacts", filter: { limit: 2, sort: byName } }, expect: { ok: true } }] },
      {
        calls: [
          {
            id: "second",
            name: "books.find",
            arguments: { entity: "contacts", filter: { limit: 2, sort: byName, cursor: "{{first.next_cursor}}" } },
            expect: { ok: true },
          },
        ],
      },
      { calls: [{ id: "listed", name: "listContacts", arguments: [{}], expect: { ok: true } }] },
      { calls: [{ id: "rest", name: "listContacts", arguments: [{}], cursor: "{{listed.next_cursor}}", expect: { ok: true } }] },
    ],
    answer: "By name {{first.scope.returned}} and {{second.scope.returned}}; the list {{listed.scope.returned}} and the last {{rest.scope.returned}}.",
  });
  useScript(fake.state, "customers-by-name");
  const page = await cloudAssistantPage(harness, book, VIEWER, BOOK);
  await askInThread(page, "Who are my customers?");
  await page.getByText(`By name 2 and 2; the list 200 and the last ${CUSTOMERS - 200}.`).waitFor({ timeout: 30_000 });
  await shot(page, "viewer-by-name");

  assertResultsAsExpected(service);
  const [threadId] = service.threads.keys();
  const [first, second, listed, rest] = service.threads.get(threadId).turns.flatMap((turn) => turn.reported.map(({ result }) => result.value));
  // The rows show aliases, and the cursors went on where the pages before ended.
  for (const row of [...first.rows, ...second.rows]) assert.match(row.name, /^Contact [0-9a-f]{10}$/);
  assert.equal(new Set([...first.rows, ...second.rows].map((row) => row.id)).size, 4, "the page by name after the first");
  assert.equal(new Set([...listed.rows, ...rest.rows].map((row) => row.id)).size, CUSTOMERS, "every customer once");
  for (const [read, value] of Object.entries({ first, second, listed, rest })) {
    if (typeof value.next_cursor === "string") assert.deepEqual(namesIn(value.next_cursor), [], `${read}'s cursor`);
  }
  assert.equal(rest.next_cursor, null);
  // Whatever reached the assistant service, results and cursors alike, names no customer.
  const received = fake.requests.filter((request) => request.path.startsWith("/api/assistant")).map((request) => JSON.stringify(request.body ?? ""));
  assert.ok(received.some((body) => body.includes(first.next_cursor)), "the service received the find's cursor");
  for (const body of received) assert.deepEqual(namesIn(body), [], body.slice(0, 200));
});
