// "Your space" on Kenyan cloud books in Chromium through the real engine. Otieno, staff
// linked to no employee, whose role may pay claims and so reads everyone's requests, finds
// only his own under "My requests", each with where it stands; his pay and leave are left
// out without a failure. Achieng, an employee whose own home cannot be read just now, stays
// on Home and finds her last payslip and the leave she has left. Pages at 1360 and 390 px;
// screenshots go to build/web-screenshots/home-self-*.png.
import assert from "node:assert/strict";
import { test } from "node:test";
import { harnessForFile, screenshots, setUpCloudBook } from "./helpers.mjs";
import { cloudCaller, hirer, opener, PHONE } from "./people-seeds.mjs";

const OWNER = "wanjiku@example.com";
const OTIENO = "otieno@example.com";
const ACHIENG = "achieng@example.com";
const BOOK = "Duka la Wanjiku";
const DESKTOP = { width: 1360, height: 900 };
const shot = screenshots("home-self");
const harness = await harnessForFile({ webService: true, clock: "2026-05-20T06:00:00Z" });
const fake = harness.webService;
const ok = cloudCaller(fake);

const purchase = (description, estimatedCost) => ({ kind: "purchase", lines: [{ description, quantity: 1, estimatedCost }], amount: 0 });

/** The page at 1360 px and at a phone's width, each kept as a screenshot. */
async function both(page, name) {
  await shot(page, name);
  await page.setViewportSize(PHONE);
  await shot(page, `${name}-390`);
  await page.setViewportSize(DESKTOP);
}

test("your space lists the member's own requests, pay and leave, leaving out what is not theirs", async () => {
  fake.addUser({ email: OWNER, twoFactor: true });
  fake.addUser({ email: OTIENO, name: "Otieno Kamau" });
  const achiengUser = fake.addUser({ email: ACHIENG, name: "Achieng Otieno" });
  const book = fake.addBook({
    owner: OWNER,
    name: BOOK,
    members: [
      { email: OTIENO, role: "staff", perms: ["requests.create", "money.edit"] },
      { email: ACHIENG, role: "staff", perms: ["requests.create"] },
    ],
  });
  await setUpCloudBook(fake, book, { owner: OWNER, name: BOOK });
  for (const module of ["hr", "approvals", "requests", "self_service", "leave", "payroll"]) await ok(book, OWNER, "setModuleEnabled", [module, true]);
  const openAs = opener(harness, fake, book, BOOK);

  // Otieno's draft and his sent purchase; the owner's own, which his role may read.
  const hire = hirer(ok, book, OWNER, BOOK);
  const achieng = await hire("Achieng Otieno");
  const draft = await ok(book, OTIENO, "saveRequest", [purchase("Shelf brackets", 120_000)]);
  const sent = await ok(book, OTIENO, "saveRequest", [purchase("Till roll paper", 45_000)]);
  await ok(book, OTIENO, "submitRequest", [sent.id]);
  await ok(book, OWNER, "saveRequest", [purchase("Receipt printer", 1_800_000)]);
  assert.equal((await ok(book, OTIENO, "listRequests")).length, 3, "his role reads every request");

  // The page loads again once watched: the pay and leave reads answered and seen.
  const otieno = await openAs(OTIENO, "/", "Your space", DESKTOP);
  const errors = [];
  otieno.on("console", (message) => message.type() === "error" && errors.push(message.text()));
  const answered = ["myPayslips", "myLeave"].map((method) => otieno.waitForResponse((reply) => !!reply.request().postData()?.includes(`"method":"${method}"`)));
  await otieno.reload();
  assert.deepEqual(await Promise.all(answered.map(async (reply) => (await reply).status())), [400, 400], "refused: linked to no employee");
  const requests = otieno.locator('[data-tile="myRequests"]');
  await requests.getByText("Shelf brackets").waitFor({ timeout: 30_000 });
  assert.match(await requests.getByRole("listitem").filter({ hasText: "Shelf brackets" }).innerText(), /Draft/);
  const sentStatus = (await ok(book, OTIENO, "getRequest", [sent.id])).status;
  assert.equal(sentStatus, "approved", "no approval rule holds it");
  assert.match(await requests.getByRole("listitem").filter({ hasText: "Till roll paper" }).innerText(), /Approved/);
  assert.equal(await requests.getByRole("listitem").count(), 2, "the owner's request is not his");
  assert.equal(await requests.getByRole("link", { name: "See all" }).getAttribute("href"), "/requests");
  assert.equal(await requests.getByRole("link", { name: /Shelf brackets/ }).getAttribute("href"), `/requests/${draft.id}`);
  // Linked to no employee: no pay or leave of his own, and nothing reported as failed.
  assert.equal(await otieno.locator('[data-tile="myPay"], [data-tile="myLeave"]').count(), 0);
  assert.deepEqual(errors.filter((text) => /myPay|myLeave/.test(text)), []);
  await both(otieno, "1-not-linked");
  await otieno.context().close();

  // Achieng: April's pay posted and the leave types seeded; her own home refused this once.
  await ok(book, OWNER, "linkEmployeeUser", [{ employeeId: achieng, userId: achiengUser.id, note: "Her own login" }]);
  await ok(book, OWNER, "seedLeaveTypes");
  const run = await ok(book, OWNER, "createPayrollRun", [{ period: "2026-04", frequency: "monthly", payDate: "2026-04-28", kind: "regular" }]);
  await ok(book, OWNER, "approvePayrollRun", [run.id, null]);
  const [slip] = await ok(book, ACHIENG, "myPayslips", [null]);
  const leave = await ok(book, ACHIENG, "myLeave");
  const annual = leave.types.find((type) => type.packKey === "ke.annual");
  const annualLeft = leave.balances.find((balance) => balance.typeId === annual.id).availableMilli;

  const mine = await openAs(ACHIENG, "/requests", "Requests", DESKTOP);
  await mine.route("**/v1/books/*/rpc", (route) =>
    route.request().postData()?.includes('"method":"myHome"')
      ? route.fulfill({ status: 400, contentType: "application/json", body: JSON.stringify({ ok: false, error: { code: "STORAGE_ERROR", message: "Your books could not be read or saved." } }) })
      : route.fallback(),
  );
  await mine.goto("/");
  await mine.getByRole("heading", { level: 1, name: "Your space" }).waitFor({ timeout: 30_000 });
  const pay = mine.locator('[data-tile="myPay"]');
  const net = `KSh ${(slip.netPay / 100).toLocaleString("en-KE", { minimumFractionDigits: 2 })}`;
  await pay.getByText(net).waitFor({ timeout: 30_000 });
  assert.match(await pay.locator("[data-slot=my-pay-row]").innerText(), /April 2026[\s\S]*Paid 28 Apr/);
  const left = `${Math.round(annualLeft / 500) / 2} ${Math.round(annualLeft / 500) === 2 ? "day" : "days"} left`;
  await mine.locator('[data-tile="myLeave"]').getByRole("listitem").filter({ hasText: annual.name }).getByText(left).waitFor();
  assert.equal(await mine.locator('[data-tile="myRequests"]').getByText("You haven't asked for anything yet.").count(), 1);
  await mine.evaluate(() => globalThis.scrollTo(0, 0));
  await both(mine, "2-pay-and-leave");
  await mine.context().close();
});
