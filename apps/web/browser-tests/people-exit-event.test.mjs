// A leaver's exit event in her history, in Chromium through the real engine, on Kenyan
// cloud books: Amina resigns to leave on 29 May 2026 and her exit is approved in the
// approvals inbox. Her profile's history lists the exit, which is undone only by
// cancelling the exit: it offers no Reverse but leads to the exit and its "Cancel the
// exit", with the reason on hover, while her hire still offers Reverse. Pages at 1360
// and 390 px; screenshots go to build/web-screenshots/people-exit-event-*.png.
import assert from "node:assert/strict";
import { test } from "node:test";
import { harnessForFile, screenshots, setUpCloudBook } from "./helpers.mjs";
import { approveExitInInbox, atBothWidths, cloudCaller, DESKTOP, hirer, opener, RESIGNATION_PROCEDURE as procedure } from "./people-seeds.mjs";

const OWNER = "wanjiku@example.com";
const BOOK = "Duka la Historia";
const both = atBothWidths(screenshots("people-exit-event"));
const harness = await harnessForFile({ webService: true, clock: "2026-05-20T07:00:00Z" });
const fake = harness.webService;
const ok = cloudCaller(fake);

test("an exit's own event in the history leads to its exit instead of a reversal", async () => {
  fake.addUser({ email: OWNER, twoFactor: true });
  const book = fake.addBook({ owner: OWNER, name: BOOK });
  await setUpCloudBook(fake, book, { owner: OWNER, name: BOOK, startDate: "2025-01-01" });
  for (const module of ["hr", "payroll", "final_dues", "approvals"]) await ok(book, OWNER, "setModuleEnabled", [module, true]);
  const amina = await hirer(ok, book, OWNER, BOOK)("Amina Wekesa", { startDate: "2025-06-02" });
  const exit = await ok(book, OWNER, "startExit", [{ employeeId: amina, reason: "resignation", noticeGivenOn: "2026-04-29", lastDay: "2026-05-29", noticeMode: "worked", procedure, payee: null, overrides: [] }]);
  await ok(book, OWNER, "submitExit", [{ id: exit.id, note: "Handover agreed" }]);
  const open = opener(harness, fake, book, BOOK);
  const inbox = await open(OWNER, "/approvals", "Approvals", DESKTOP);
  await approveExitInInbox(inbox, "Resignation letter on file");
  await inbox.close();

  const page = await open(OWNER, `/people/${amina}`, "Amina Wekesa", DESKTOP);
  const history = page.getByRole("region", { name: "History" });
  const left = history.locator('[data-slot="history-event"]').filter({ hasText: "Left" });
  const toExit = left.getByRole("link", { name: "Open the exit" });
  await toExit.waitFor({ timeout: 20_000 });
  assert.equal(await left.getByRole("button", { name: "Reverse" }).count(), 0, "the exit event offers no reversal");
  assert.equal(await toExit.getAttribute("title"), "This event belongs to an exit. Cancel the exit to reverse it.");
  const hired = history.locator('[data-slot="history-event"]').filter({ hasText: "Hired" });
  await hired.getByRole("button", { name: "Reverse" }).waitFor();
  await toExit.scrollIntoViewIfNeeded();
  await both(page, "history");

  await toExit.click();
  await page.getByRole("heading", { level: 1, name: "Exits" }).waitFor();
  await page.getByRole("button", { name: "Cancel the exit" }).first().waitFor({ timeout: 20_000 });
  assert.ok(new URL(page.url()).searchParams.get("exit") === exit.id);
  await both(page, "exit");
});
