// The org chart in Chromium through the real engine: from the people directory, the view
// switched to "Org chart" lays out who reports to whom (the owner's two managers, each
// with their people indented under them, with how many report to each); Kamau has left,
// so among current staff his report Otieno stands at the top, and with "Everyone" shown
// Otieno is back under Kamau, marked as having left. Each name opens the profile. Pages at
// 1360 and 390 px; screenshots go to build/web-screenshots/people-org-chart-*.png.
import assert from "node:assert/strict";
import { test } from "node:test";
import { DEVICE_BOOK_VIEWPORT, harnessForFile, pageOnSetUpBook, screenshots } from "./helpers.mjs";
import { atBothWidths, hirer, RESIGNATION_PROCEDURE } from "./people-seeds.mjs";

const harness = await harnessForFile({ clock: "2026-05-20T07:00:00Z" });
const both = atBothWidths(screenshots("people-org-chart"));

/** The chart's people as the page lists them: each name with how far it is indented. */
async function chartAsShown(page) {
  const rows = page.getByRole("list", { name: "Org chart" }).locator("[data-slot=chart-person]");
  return rows.evaluateAll((items) => items.map((item) => [item.getAttribute("aria-label"), Number.parseFloat(globalThis.getComputedStyle(item).marginLeft)]));
}

test("the org chart of current staff and of everyone, a leaver's report at the top only while the leaver is left out", async () => {
  let people = {};
  const { page } = await pageOnSetUpBook(harness, "/people", {
    name: "Duka la Timu",
    viewport: DEVICE_BOOK_VIEWPORT,
    prepare: async (engine) => {
      await engine("setModuleEnabled", ["hr", true]);
      const hire = hirer((_book, _owner, method, args) => engine(method, args), null, null, "Duka la Timu");
      const wanjiku = await hire("Wanjiku Kamau");
      const achieng = await hire("Achieng Otieno", { managerId: wanjiku });
      const kamau = await hire("Kamau Njoroge", { managerId: wanjiku });
      const otieno = await hire("Otieno Ouma", { managerId: kamau });
      const chebet = await hire("Chebet Kiprop", { managerId: achieng });
      people = { wanjiku, achieng, kamau, otieno, chebet };
      const exit = await engine("startExit", [{ employeeId: kamau, reason: "resignation", noticeGivenOn: "2026-04-15", lastDay: "2026-05-15", noticeMode: "worked", procedure: RESIGNATION_PROCEDURE, payee: null, overrides: [] }]);
      await engine("submitExit", [{ id: exit.id, note: "Moved away" }]);
    },
  });
  await page.getByRole("heading", { level: 1, name: "People" }).waitFor({ timeout: 20_000 });
  await page.getByRole("radio", { name: "Org chart" }).click();
  const chart = page.getByRole("list", { name: "Org chart" });
  await chart.waitFor({ timeout: 20_000 });
  await chart.getByRole("listitem", { name: "Wanjiku Kamau" }).getByText("· 1 direct report").waitFor();
  const step = (await chartAsShown(page)).find(([name]) => name === "Achieng Otieno")[1];
  assert.ok(step > 0, "a report is indented under their manager");
  assert.deepEqual(await chartAsShown(page), [
    ["Otieno Ouma", 0],
    ["Wanjiku Kamau", 0],
    ["Achieng Otieno", step],
    ["Chebet Kiprop", 2 * step],
  ]);
  await both(page, "current");

  // Everyone: the leaver is back in the chart with his report under him.
  await page.getByRole("radio", { name: "Everyone" }).click();
  await chart.getByRole("listitem", { name: "Kamau Njoroge" }).getByText("· Left").waitFor({ timeout: 20_000 });
  assert.deepEqual(await chartAsShown(page), [
    ["Wanjiku Kamau", 0],
    ["Achieng Otieno", step],
    ["Chebet Kiprop", 2 * step],
    ["Kamau Njoroge", step],
    ["Otieno Ouma", 2 * step],
  ]);
  assert.match(page.url(), /view=chart/);
  await both(page, "everyone");

  // A name opens the person.
  await chart.getByRole("link", { name: "Chebet Kiprop" }).click();
  await page.getByRole("heading", { level: 1, name: "Chebet Kiprop" }).waitFor({ timeout: 20_000 });
  assert.match(page.url(), new RegExp(`/people/${people.chebet}`));
});
