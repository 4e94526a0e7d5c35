// What an extension's automatic tasks may do, in Chromium through the real engine: a
// viewer is refused a task by hand that would move a record beyond their role; a
// claim's expense waits under "What it did" until the owner gives it the OK there, and
// then posts; a task drafts an invoice whose lines come from its params; and an
// upgrade that indexes a detail and adds steps brings the entries made before it along;
// on cloud books a viewer is offered no "Try again" or "Give the OK", the owner's retry
// finishes the task, and a package whose tasks start each other past the budgets is
// refused before it is added, with its reason.
// Screenshots go to build/web-screenshots/extension-tasks-*.png.
import assert from "node:assert/strict";
import { test } from "node:test";
import { blockPackage, makeSigningKey, signPackage, trustOf } from "../../../tests/ext-packages/packages.mjs";
import { engineCall, harnessForFile, openCloudRecord, pageBeforeTheInterface, screenshots, setUpCloudBook, setUpDeviceBook } from "./helpers.mjs";

const key = makeSigningKey();
const harness = await harnessForFile({ packageTrust: trustOf(key), webService: true });
const fake = harness.webService;
const shot = screenshots("extension-tasks");

const kept = { dims: { branch: "none", department: "none", project: "none" }, retention: "P2Y" };
const manual = (record) => ({ manual: { record } });

// The front desk: visits closed by hand, claims paid out by a task, and a task that
// drafts the customer's invoice from its params.
function deskPackage() {
  const manifest = {
    manifest: 1, id: "x.desk", version: "1.0.0", catalogue: 44, name: "Front desk",
    summary: "Visits, claims and drafts for the front desk.", place: "Sales",
    scopes: ["invoices.create@1", "expenses.record@1"],
    permissions: [{ id: "x.desk.view", label: "See the desk" }, { id: "x.desk.edit", label: "Use the desk" }],
    roleDefaults: { Owner: ["*"], Viewer: ["x.desk.view"] },
    records: [
      {
        type: "x.desk.visit", label: { one: "Visit", many: "Visits" },
        permissions: { view: "x.desk.view", edit: "x.desk.edit" },
        fields: [{ key: "note", type: "text", max: 100, class: "general", label: "Note" }],
        states: { initial: "open", list: ["open", "closed"], terminal: ["closed"], transitions: [{ from: "open", action: "close", to: "closed" }] },
        ...kept, display: "note",
      },
      {
        type: "x.desk.claim", label: { one: "Claim", many: "Claims" },
        permissions: { view: "x.desk.view", edit: "x.desk.edit" },
        fields: [{ key: "amount", type: "money", class: "general", label: "Amount", material: true }],
        ...kept, display: "amount",
      },
    ],
    slots: [
      { id: "customer", kind: "ref<contacts.customer>", label: "Customer", required: true },
      { id: "bank", kind: "ref<money.account>", label: "Paid from", required: true },
      { id: "spent", kind: "ref<money.account>", label: "Spent on", required: true },
    ],
    params: [
      { id: "qty", type: "quantity", label: "Quantity", default: "2.5" },
      { id: "price", type: "money", label: "Price", default: "150.00" },
      { id: "vat", type: "taxClass", label: "Tax class", default: "standard" },
      { id: "basis", type: "priceBasis", label: "Prices", default: "exclusive" },
    ],
    workflows: [
      { id: "close_by_hand", order: 1, label: "Close the visit", trigger: manual("x.desk.visit"),
        steps: [{ id: "close", transition: { record: "$record", action: "close" }, onError: "stop" }],
        limits: { steps: 1, postings: 0, value: "0" } },
      { id: "draft", order: 2, label: "Draft the customer's invoice", trigger: manual("x.desk.visit"),
        steps: [{ id: "invoice", call: "invoices.create@1", onError: "stop",
          args: { customerId: "$slot.customer", date: "2026-01-05",
            lines: [{ description: "Service", quantity: "$param.qty", unitPrice: "$param.price", taxClass: "$param.vat", priceBasis: "$param.basis" }] } }],
        limits: { steps: 1, postings: 0, value: "0" } },
      { id: "pay", label: "Pay the claim", trigger: { record: "x.desk.claim", created: true },
        steps: [{ id: "expense", call: "expenses.record@1", onError: "stop",
          args: { accountId: "$slot.spent", paidFrom: "$slot.bank", date: "2026-01-05", amount: "$record.amount", description: "Claim" } }],
        limits: { steps: 1, postings: 1, value: "1000.00" } },
    ],
  };
  return JSON.stringify(signPackage(blockPackage(manifest), key));
}

// A logbook whose entries first had no steps and an unindexed title.
function logbookPackage(version) {
  const entry = {
    type: "x.logbook.entry", label: { one: "Entry", many: "Entries" },
    permissions: { view: "x.logbook.view", edit: "x.logbook.edit" },
    fields: [{ key: "title", type: "text", max: 100, class: "general", label: "Title" }],
    ...kept, display: "title",
  };
  if (version !== "1.1.0") {
    entry.fields[0].index = true;
    entry.states = { initial: "open", list: ["open", "done"], terminal: ["done"], transitions: [{ from: "open", action: "finish", to: "done" }] };
  }
  const manifest = {
    manifest: 1, id: "x.logbook", version, catalogue: 44, name: "Logbook", summary: "What happened, one entry a line.",
    place: "Stock", permissions: [{ id: "x.logbook.view", label: "See entries" }, { id: "x.logbook.edit", label: "Write entries" }],
    roleDefaults: { Owner: ["*"] }, records: [entry],
    views: [{ id: "entries", record: "x.logbook.entry", kind: "list", columns: ["title", "state"], filters: [], nav: { label: "Entries", place: "Stock" } }],
  };
  if (version === "1.1.0") manifest.views[0].columns = ["title"];
  return JSON.stringify(signPackage(blockPackage(manifest), key));
}

async function openBook(name) {
  const { page, businessId } = await setUpDeviceBook(harness, name);
  const engine = (method, args = []) => engineCall(harness, businessId, method, args);
  const asMember = (actor, method, args = []) => harness.books.request(businessId, method, args, actor);
  for (const module of ["approvals", "extensions"]) await engine("setModuleEnabled", [module, true]);
  const origin = new URL(page.url()).origin;
  const go = async (pathname, heading) => {
    await page.goto(`${origin}${pathname}`, { waitUntil: "load" });
    await page.getByRole("heading", { level: 1, name: heading }).waitFor({ timeout: 20_000 });
  };
  return { page, engine, asMember, go };
}

async function deskOn(engine) {
  const sheet = await engine("extInspect", [deskPackage()]);
  assert.deepEqual(sheet.findings.filter((finding) => finding.error), [], "the package validates");
  await engine("extInstall", [deskPackage(), null]);
  const customer = await engine("upsertContact", [{ kind: "customer", name: "Baraka Traders" }]);
  const accounts = await engine("listAccounts");
  const bank = accounts.find((account) => account.role === "bank" || account.role === "cash");
  const spent = accounts.find((account) => account.type === "expense");
  await engine("extBind", ["x.desk", { customer: customer.id, bank: bank.id, spent: spent.id, qty: "2.5", price: "150.00", vat: "non_vat", basis: "exclusive" }]);
  await engine("extSetEnabled", ["x.desk", true, "Checked the desk"]);
  return { customer };
}

test("a viewer is refused a task by hand beyond their role; the owner's OK under \"What it did\" lets a claim's expense post; a task drafts an invoice with lines", async () => {
  const { page, engine, asMember, go } = await openBook("Duka la Mapokezi");
  const { customer } = await deskOn(engine);
  const visit = "01JVISIT000000000000000001";
  await engine("xrCreate", [{ id: visit, type: "x.desk.visit", fields: { note: "Walk-in" } }]);

  const viewer = { id: "m-9", name: "Wanjiru", via: null, role: "Viewer", permissions: ["ext.use"] };
  const moved = await asMember(viewer, "xrTransition", [{ id: visit, action: "close" }]);
  assert.equal(moved.code, "NO_PERMISSION");
  const started = await asMember(viewer, "wfStartRun", ["x.desk", "close_by_hand", visit]);
  assert.equal(started.code, "NO_PERMISSION", "the task does nothing its starter may not");
  assert.equal((await engine("xrGet", [visit])).state, "open");

  await engine("xrCreate", [{ id: "01JCLAIM000000000000000001", type: "x.desk.claim", fields: { amount: "480.00" } }]);
  const held = (await engine("wfRuns", ["x.desk"]))[0];
  assert.equal(held.status, "held", "the claim is saved; its money waits");
  await go("/settings/extensions", "Your own lists and tasks");
  await page.getByRole("tab", { name: "What it did" }).click();
  const line = page.locator('[data-slot="wf-runs"] li').filter({ hasText: "Pay the claim · Front desk" });
  await line.getByText("Waiting for a person's OK", { exact: false }).waitFor();
  await shot(page, "held");
  await line.getByRole("button", { name: "Give the OK" }).click();
  await page.getByText("Given the OK").waitFor();
  await line.getByText("Done", { exact: false }).waitFor();
  assert.equal(await line.getByRole("button").count(), 0);
  await shot(page, "approved");
  const posted = await engine("moneyHistory", [{ limit: 10 }, null]);
  assert.ok(posted.rows.some((row) => Math.abs(row.amount) === 48_000), "the expense posted once approved");

  const drafted = await engine("wfStartRun", ["x.desk", "draft", visit]);
  assert.equal(drafted.status, "done", JSON.stringify(drafted.error));
  const invoices = await engine("listInvoices", [{}]);
  const invoice = (invoices.rows ?? invoices).find((one) => one.contactId === customer.id || one.customerId === customer.id);
  assert.ok(invoice, "the task drafted the customer's invoice");
  assert.equal(invoice.status, "draft");
  const full = await engine("getInvoice", [invoice.id]);
  assert.equal(Number(full.lines[0].quantity), 2.5);
  assert.equal(full.subtotal, 37_500, "2.5 at 150.00 from the params");
  await page.reload({ waitUntil: "load" });
  await page.getByRole("tab", { name: "What it did" }).click();
  await page.locator('[data-slot="wf-runs"] li').filter({ hasText: "Draft the customer's invoice" }).getByText("Done", { exact: false }).waitFor();
  await shot(page, "drafted");
  assert.deepEqual(page.problems, []);
});

test("an upgrade that indexes a detail and adds steps brings the entries made before it along", async () => {
  const { page, engine, go } = await openBook("Duka la Kumbukumbu");
  await engine("extInstall", [logbookPackage("1.1.0"), null]);
  await engine("extSetEnabled", ["x.logbook", true, "Checked"]);
  await engine("xrCreate", [{ id: "01JENTRY000000000000000001", type: "x.logbook.entry", fields: { title: "Stock count" } }]);
  const upgraded = await engine("extUpgrade", [logbookPackage("1.2.0"), null]);
  if (!upgraded.enabled) await engine("extSetEnabled", ["x.logbook", true, "The entries have steps now"]);
  const found = await engine("xrList", [{ type: "x.logbook.entry", filters: [{ field: "title", op: "eq", value: "stock count" }] }]);
  assert.deepEqual(found.rows.map((row) => row.state), ["open"], "the new index and the first state hold the old entry");

  await go("/x/x.logbook.entry", "Entries");
  const row = page.getByRole("row", { name: /Stock count/ });
  await row.getByText("Open").waitFor();
  await shot(page, "upgraded");
  await row.click();
  await page.getByRole("button", { name: "Move to Done" }).click();
  await page.getByText("Moved to Done").waitFor();
  assert.equal((await engine("xrGet", ["01JENTRY000000000000000001"])).state, "done");
  await shot(page, "moved");
  assert.deepEqual(page.problems, []);
});

// Jobs moved open -> ready -> done, only a holder of x.jobs.finish finishing one; a task
// that finishes each new job (and fails while it is open), and claims paid out by a
// task that waits for a person's OK.
function jobsPackage() {
  const manifest = {
    manifest: 1, id: "x.jobs", version: "1.0.0", catalogue: 44, name: "Jobs", summary: "Jobs and the claims they cost.", place: "Money",
    scopes: ["expenses.record@1"],
    permissions: [{ id: "x.jobs.view", label: "See jobs" }, { id: "x.jobs.edit", label: "Do jobs" }, { id: "x.jobs.finish", label: "Finish jobs" }],
    roleDefaults: { Owner: ["*"], Viewer: ["x.jobs.view"] },
    records: [
      {
        type: "x.jobs.job", label: { one: "Job", many: "Jobs" },
        permissions: { view: "x.jobs.view", edit: "x.jobs.edit" },
        fields: [{ key: "title", type: "text", max: 100, class: "general", label: "Title" }],
        states: { initial: "open", list: ["open", "ready", "done"], terminal: ["done"],
          transitions: [{ from: "open", action: "ready", to: "ready" }, { from: "ready", action: "finish", to: "done", perm: "x.jobs.finish" }] },
        ...kept, display: "title",
      },
      {
        type: "x.jobs.claim", label: { one: "Claim", many: "Claims" },
        permissions: { view: "x.jobs.view", edit: "x.jobs.edit" },
        fields: [{ key: "amount", type: "money", class: "general", label: "Amount", material: true }],
        ...kept, display: "amount",
      },
    ],
    slots: [
      { id: "bank", kind: "ref<money.account>", label: "Paid from", required: true },
      { id: "spent", kind: "ref<money.account>", label: "Spent on", required: true },
    ],
    workflows: [
      { id: "auto_finish", label: "Finish new jobs", trigger: { record: "x.jobs.job", created: true },
        steps: [{ id: "finish", transition: { record: "$record", action: "finish" }, onError: "todo" }],
        limits: { steps: 1, postings: 0, value: "0" } },
      { id: "pay", label: "Pay the claim", trigger: { record: "x.jobs.claim", created: true },
        steps: [{ id: "expense", call: "expenses.record@1", onError: "stop",
          args: { accountId: "$slot.spent", paidFrom: "$slot.bank", date: "2026-05-20", amount: "$record.amount", description: "Claim" } }],
        limits: { steps: 1, postings: 1, value: "1000.00" } },
    ],
  };
  return JSON.stringify(signPackage(blockPackage(manifest), key));
}

// Lists l0..l4, each list's task making a record of the next: four tasks deep.
function chainPackage() {
  const lists = [0, 1, 2, 3, 4].map((n) => ({
    type: `x.chain.l${n}`, label: { one: `Step ${n}`, many: `Steps ${n}` },
    permissions: { view: "x.chain.view", edit: "x.chain.edit" },
    fields: [{ key: "note", type: "text", max: 100, class: "general", label: "Note" }],
    ...kept, display: "note",
  }));
  const manifest = {
    manifest: 1, id: "x.chain", version: "1.0.0", catalogue: 44, name: "Chain", summary: "Each step makes the next.", place: "Stock",
    permissions: [{ id: "x.chain.view", label: "See steps" }, { id: "x.chain.edit", label: "Write steps" }],
    roleDefaults: { Owner: ["*"] }, records: lists,
    workflows: [0, 1, 2, 3].map((n) => ({
      id: `next_${n}`, label: `Make step ${n + 1}`, trigger: { record: `x.chain.l${n}`, created: true },
      steps: [{ id: "make", create: { record: `x.chain.l${n + 1}`, fields: { note: "next" } }, onError: "todo" }],
      limits: { steps: 1, postings: 0, value: "0" },
    })),
  };
  return JSON.stringify(signPackage(blockPackage(manifest), key));
}

test("on cloud books a viewer is offered no retry or OK, the owner's retry finishes the job, and a chain of tasks past the budgets is refused at install", async () => {
  const OWNER = "wanjiku@example.com";
  const VIEWER = "otieno@example.com";
  const PARTNER = "achieng@example.com";
  fake.addUser({ email: OWNER, twoFactor: true });
  fake.addUser({ email: PARTNER, twoFactor: true });
  fake.addUser({ email: VIEWER, name: "Otieno Ouma" });
  const book = fake.addBook({ owner: OWNER, name: "Duka la Kazi", members: [{ email: VIEWER, role: "viewer", perms: ["ext.use"] }, { email: PARTNER, role: "owner" }] });
  await setUpCloudBook(fake, book, { owner: OWNER, name: "Duka la Kazi" });
  const rpc = async (email, method, args = []) => {
    const reply = await fake.request("POST", `/v1/books/${book.bookId}/rpc`, {
      headers: { authorization: `Bearer ${fake.ticket(book.bookId, email)}` },
      body: { method, args },
    });
    return { status: reply.status, body: JSON.parse(reply.body.toString() || "null") };
  };
  const ok = async (email, method, args) => {
    const reply = await rpc(email, method, args);
    assert.equal(reply.status, 200, `${method}: ${JSON.stringify(reply.body)}`);
    return reply.body?.result ?? reply.body;
  };
  for (const module of ["approvals", "extensions"]) await ok(OWNER, "setModuleEnabled", [module, true]);
  await ok(OWNER, "extInstall", [jobsPackage(), null]);
  const accounts = await ok(OWNER, "listAccounts");
  const bank = accounts.find((account) => account.role === "bank" || account.role === "cash");
  const spent = accounts.find((account) => account.type === "expense");
  await ok(OWNER, "extBind", ["x.jobs", { bank: bank.id, spent: spent.id }]);
  // The other owner gives the switch-on its OK.
  await ok(OWNER, "extSetEnabled", ["x.jobs", true, "Checked the jobs"]);
  await ok(PARTNER, "decideApproval", ["extension_activation", "x.jobs", true, null]);
  const job = "01JJOB0000000000000000001A";
  await ok(OWNER, "xrCreate", [{ id: job, type: "x.jobs.job", fields: { title: "Fix the roof" } }]);
  await ok(OWNER, "xrTransition", [{ id: job, action: "ready" }]);
  await ok(OWNER, "xrCreate", [{ id: "01JCLAIM00000000000000001A", type: "x.jobs.claim", fields: { amount: "480.00" } }]);
  const runs = await ok(OWNER, "wfRuns", ["x.jobs"]);
  const failed = runs.find((run) => run.workflowId === "auto_finish");
  assert.equal(failed.status, "failed");
  assert.equal(runs.find((run) => run.workflowId === "pay").status, "held");

  // The viewer sees what ran but is offered nothing their role would refuse.
  const refused = await rpc(VIEWER, "wfRetryRun", [failed.id]);
  assert.equal(refused.body?.error?.code, "NO_PERMISSION", JSON.stringify(refused.body));
  assert.equal((await ok(OWNER, "xrGet", [job])).state, "ready", "the viewer's retry changed nothing");
  harness.host.auth.token = fake.signIn(VIEWER).token;
  const viewerPage = await pageBeforeTheInterface(harness);
  await openCloudRecord(viewerPage, { id: book.bookId, bookId: book.bookId, serverUrl: fake.origin, name: "Duka la Kazi" });
  await viewerPage.goto("/settings/extensions?tab=runs");
  const viewerRuns = viewerPage.locator('[data-slot="wf-runs"] li');
  await viewerRuns.filter({ hasText: "Finish new jobs" }).getByText("Didn't finish", { exact: false }).waitFor({ timeout: 30_000 });
  await viewerRuns.filter({ hasText: "Pay the claim" }).getByText("Claim 480.00", { exact: false }).waitFor();
  assert.equal(await viewerPage.getByRole("button", { name: "Try again" }).count(), 0);
  assert.equal(await viewerPage.getByRole("button", { name: "Give the OK" }).count(), 0);
  await shot(viewerPage, "viewer-runs");
  await viewerPage.close();

  // The owner's retry finishes the job; the held claim says what the OK posts.
  harness.host.auth.token = fake.signIn(OWNER).token;
  const page = await pageBeforeTheInterface(harness);
  await openCloudRecord(page, { id: book.bookId, bookId: book.bookId, serverUrl: fake.origin, name: "Duka la Kazi" });
  await page.goto("/settings/extensions?tab=runs");
  const line = page.locator('[data-slot="wf-runs"] li').filter({ hasText: "Finish new jobs" });
  await line.getByText("Job Fix the roof", { exact: false }).waitFor({ timeout: 30_000 });
  const claim = page.locator('[data-slot="wf-runs"] li').filter({ hasText: "Pay the claim" });
  await claim.getByText(/The OK posts KSh\s?480/).waitFor();
  await claim.getByRole("button", { name: "Give the OK" }).waitFor();
  await shot(page, "owner-runs");
  await line.getByRole("button", { name: "Try again" }).click();
  await page.getByText("Tried again").waitFor();
  await line.getByText("Done", { exact: false }).waitFor();
  assert.equal((await ok(OWNER, "xrGet", [job])).state, "done");
  await shot(page, "owner-retried");

  // Tasks that start each other four deep are refused before they are added.
  const inspected = await ok(OWNER, "extInspect", [chainPackage()]);
  assert.equal(inspected.refusal, "LIMIT_ABOVE_BUDGET");
  await page.goto("/settings/extensions");
  await page.getByLabel("Package file").setInputFiles({ name: "chain.tblock", mimeType: "application/json", buffer: Buffer.from(chainPackage()) });
  const reason = page.locator('[data-slot="refusal"]');
  await reason.getByText("`next_0` starts `next_1` starts `next_2` starts `next_3`: 4 tasks deep, the budget is 3", { exact: false }).waitFor({ timeout: 20_000 });
  await shot(page, "chain-refused");
  const installed = await rpc(OWNER, "extInstall", [chainPackage(), null]);
  assert.equal(installed.body?.error?.code, "LIMIT_ABOVE_BUDGET", JSON.stringify(installed.body));
});
