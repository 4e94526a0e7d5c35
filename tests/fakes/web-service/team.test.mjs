// The team of cloud books: who may change an Owner, expired invitations,
// roles that can't be made or deleted, support access and the activity log.
import assert from "node:assert/strict";
import { test } from "node:test";
import { readCatalogue } from "./catalogue.mjs";
import { sharedFake } from "./shared-fake.mjs";
import { ROLE_GRANTS } from "./state.mjs";

const fake = await sharedFake();

function as(email) {
  const { token } = fake.signIn(email);
  return async (method, path, body) => {
    const answer = await fake.request(method, path, { body, headers: { authorization: `Bearer ${token}` } });
    return { status: answer.status, body: answer.body.length ? JSON.parse(answer.body.toString("utf8")) : null };
  };
}

function team(...emails) {
  for (const email of emails) fake.addUser({ email, twoFactor: true });
  const [owner, ...others] = emails;
  const book = fake.addBook({ owner, members: others.map((email) => ({ email, role: "admin" })) });
  const id = (email) => fake.state.users.get([...fake.state.users.keys()].find((key) => fake.state.users.get(key).email === email)).id;
  return { book, base: `/api/cloud/books/${book.bookId}`, id };
}

test("an Owner's role: two Owners change each other, a sole Owner is nobody's to change", async () => {
  const { base, id } = team("a@example.com", "b@example.com");
  const a = as("a@example.com");
  const b = as("b@example.com");

  const sole = await b("POST", `${base}/members/role`, { userId: id("a@example.com"), role: "Viewer" });
  assert.deepEqual([sole.status, sole.body.code], [409, "LAST_OWNER"]);
  const adminToOwner = await b("POST", `${base}/members/role`, { userId: id("b@example.com"), role: "Owner" });
  assert.equal(adminToOwner.body.code, "FORBIDDEN", "only an Owner makes an Owner");

  assert.equal((await a("POST", `${base}/members/role`, { userId: id("b@example.com"), role: "Owner" })).status, 200);
  assert.equal((await b("POST", `${base}/members/role`, { userId: id("a@example.com"), role: "Accountant" })).status, 200);
  const members = (await b("GET", `${base}/members`)).body.items;
  assert.deepEqual(members.map((m) => [m.email, m.role]), [["a@example.com", "Accountant"], ["b@example.com", "Owner"]]);
  const last = await b("POST", `${base}/members/remove`, { userId: id("b@example.com") });
  assert.equal(last.body.code, "LAST_OWNER");
});

test("invitations: only an Owner invites an Owner, expired ones listed as expired and not withdrawable", async () => {
  const { base } = team("a@example.com", "b@example.com");
  const a = as("a@example.com");
  const byAdmin = await as("b@example.com")("POST", `${base}/invites`, { email: "o@example.com", role: "Owner" });
  assert.deepEqual([byAdmin.status, byAdmin.body.code], [403, "FORBIDDEN"]);
  const owner = await a("POST", `${base}/invites`, { email: "o@example.com", role: "owner", branchIds: ["nairobi"] });
  assert.deepEqual([owner.status, owner.body.role], [200, "Owner"]);
  fake.addUser({ email: "o@example.com" });
  await as("o@example.com")("POST", "/api/cloud/invites/accept", { token: fake.lastMail("o@example.com", "invite").token });
  const joined = (await a("GET", `${base}/members`)).body.items.find((m) => m.email === "o@example.com");
  assert.deepEqual([joined.role, joined.branchIds], ["Owner", null], "an Owner works in every branch");
  assert.equal((await a("POST", `${base}/invites`, { email: "X@example.com", role: "Nope" })).body.code, "ROLE_NOT_FOUND");
  const made = (await a("POST", `${base}/invites`, { email: "X@example.com", role: "Viewer" })).body;
  assert.deepEqual([made.email, made.role], ["x@example.com", "Viewer"]);
  fake.advanceClock(8 * 24 * 3600 * 1000);
  const [listed] = (await a("GET", `${base}/invites`)).body.items;
  assert.deepEqual([listed._id, listed.status], [made._id, "expired"]);
  assert.equal((await a("POST", `${base}/invites/revoke`, { inviteId: made._id })).body.code, "INVITE_UNAVAILABLE");
});

test("roles: built-in names refused without case, a role in use can't go", async () => {
  const { base } = team("a@example.com");
  const a = as("a@example.com");
  assert.equal((await a("POST", `${base}/roles/save`, { name: "owner", permissions: ["sales.view"] })).body.code, "BUILTIN_ROLE");
  assert.equal((await a("POST", `${base}/roles/save`, { name: "Clerk", permissions: ["sales.fly"] })).body.code, "INVALID_PERMISSION");
  assert.equal((await a("POST", `${base}/roles/save`, { name: "Clerk", permissions: ["sales.view"] })).status, 200);
  const roles = (await a("GET", `${base}/roles`)).body.roles;
  assert.deepEqual(roles.at(-1), { name: "Clerk", permissions: ["sales.view"], builtin: false });
  await a("POST", `${base}/invites`, { email: "c@example.com", role: "Clerk" });
  assert.equal((await a("POST", `${base}/roles/delete`, { name: "clerk" })).body.code, "ROLE_IN_USE");
});

test("changes need a fresh sign-in; support access, rules and the activity log", async () => {
  const { base } = team("a@example.com");
  fake.addUser({ email: "help@tavoro.example", staff: true });
  const a = as("a@example.com");
  const grant = { duration: "24h", mode: "read" };
  assert.equal((await a("POST", `${base}/support/grant`, { ...grant, staffEmail: "a@example.com" })).body.code, "STAFF_UNKNOWN");
  const on = (await a("POST", `${base}/support/grant`, { ...grant, staffEmail: "help@tavoro.example" })).body;
  assert.equal(on.active, true);
  assert.equal((await a("POST", `${base}/security`, { idleMinutes: 45 })).body.security.idleMinutes, 45);
  assert.equal((await a("POST", `${base}/security`, { idleMinutes: 45, sessionMaxHours: 12 })).status, 400);

  fake.advanceClock(3600 * 1000);
  const stale = await a("POST", `${base}/security`, { requireTwoStep: true });
  assert.deepEqual([stale.status, stale.body.code], [403, "STEP_UP_REQUIRED"]);
  assert.equal((await a("GET", `${base}/support`)).body.active, true);

  const page = (await a("GET", `${base}/activity?limit=1`)).body;
  assert.deepEqual([page.items[0].action, page.items[0].target, page.nextCursor], ["org.security_changed", null, "1"]);
  const rest = (await a("GET", `${base}/activity?limit=30&cursor=1`)).body;
  assert.deepEqual(rest.items.map((entry) => entry.target), ["24 hours"]);
  for (let day = 0; day < 5; day += 1) {
    assert.equal((await fake.request("POST", `${base}/activity/export`, {
      body: { format: "csv" }, headers: { authorization: `Bearer ${fake.signIn("a@example.com").token}` },
    })).status, 200);
  }
  assert.equal((await a("POST", `${base}/activity/export`, { format: "csv" })).body.code, "RATE_LIMITED");
});

test("team management goes with the grant, also through a custom role, and an invitee takes the role's grants", async () => {
  const { book, base, id } = team("a@example.com");
  const a = as("a@example.com");
  await a("POST", `${base}/roles/save`, { name: "Office lead", permissions: ["team.manage", "reports.view"] });
  await a("POST", `${base}/roles/save`, { name: "Clerk", permissions: ["sales.view"] });
  const joins = async (email, role) => {
    fake.addUser({ email });
    await a("POST", `${base}/invites`, { email, role });
    const { token } = fake.lastMail(email, "invite");
    assert.equal((await as(email)("POST", "/api/cloud/invites/accept", { token })).status, 200);
    return as(email);
  };
  const lead = await joins("lead@example.com", "Office lead");
  const clerk = await joins("clerk@example.com", "Clerk");
  const ticket = (await lead("POST", "/api/cloud/ticket", { bookId: book.bookId })).body.ticket;
  const claims = JSON.parse(Buffer.from(ticket.split(".")[0], "base64url").toString());
  assert.deepEqual([...claims.perms].sort(), ["reports.view", "team.manage"]);

  const calls = [
    ["GET", "/invites"],
    ["POST", "/invites", { email: "new@example.com", role: "Viewer" }],
    ["POST", "/members/role", { userId: id("clerk@example.com"), role: "Viewer" }],
  ];
  for (const [method, path, body] of calls) {
    assert.equal((await lead(method, `${base}${path}`, body)).status, 200, `${method} ${path} by a custom manager`);
    assert.equal((await clerk(method, `${base}${path}`, body)).body.code, "FORBIDDEN", `${method} ${path} by a clerk`);
  }
  const gone = await a("POST", `${base}/members/role`, { userId: "no-such-user", role: "Viewer" });
  assert.deepEqual([gone.status, gone.body.code], [409, "CONFLICT"]);
});

// The service offers the engine's built-in roles with the engine's grants, so
// what a member may do never depends on which side asks.
test("built-in roles: the engine's twelve in its order, with its grants", async () => {
  const { base } = team("roles@example.com");
  const roles = (await as("roles@example.com")("GET", `${base}/roles`)).body.roles.filter((role) => role.builtin);
  assert.deepEqual(roles.map((role) => role.name), [
    "Owner", "Admin", "Accountant", "Sales", "Purchasing", "Store", "HR and payroll",
    "Approver", "Viewer", "Employee", "Setup helper", "HR",
  ]);
  const grants = Object.fromEntries(roles.map((role) => [role.name, role.permissions]));
  assert.deepEqual(grants.HR, ["hr.view", "hr.edit", "hr.sensitive", "attendance.record", "requests.create"]);
  assert.deepEqual(grants["HR and payroll"], [
    "hr.view", "hr.edit", "hr.sensitive", "attendance.record", "people.view", "people.edit",
    "payroll.view", "payroll.edit", "requests.create",
  ]);
  assert.deepEqual(grants.Employee, ["requests.create"]);
  assert.equal(grants.Owner.length, 32);
  assert.ok(!grants.Admin.includes("api.manage"));
  // A member given a built-in role carries exactly its grants on their ticket.
  assert.deepEqual(ROLE_GRANTS.hr, grants.HR);
  assert.deepEqual(ROLE_GRANTS["hr and payroll"], grants["HR and payroll"]);
});

test("the catalogue reader refuses a catalogue whose roles it cannot read, rather than granting nothing", () => {
  const row = '  "x": { kind: "Read", module: "", permission: "sales.view", served: true },\n';
  assert.throws(() => readCatalogue(`${row}export const BUILT_IN_ROLES = {\n  Owner: ["sales.view"],\n};`), /built-in roles/);
  assert.throws(() => readCatalogue(`${row}export const BUILT_IN_ROLES = {\n  "Owner": [],\n};`), /built-in roles/);
  const read = readCatalogue(`${row}export const BUILT_IN_ROLES = {\n  "Owner": ["sales.view", "sales.edit"],\n};`);
  assert.deepEqual(read.builtInRoles, [{ name: "Owner", permissions: ["sales.view", "sales.edit"] }]);
});
