// Settings → Categories on a set-up book, in Chromium through the real engine: the
// three groups, a money-in category and a money account added with codes the user never
// sees, the names refused while they are typed, and a group with no code left.
// Screenshots go to build/web-screenshots/settings-categories-*.png.
import assert from "node:assert/strict";
import { test } from "node:test";
import { harnessForFile, pageOnSetUpBook, screenshots } from "./helpers.mjs";

const shot = screenshots("settings-categories");

const harness = await harnessForFile();

const firstFree = (accounts, first) => {
  const used = new Set(accounts.map((account) => account.code));
  let code = first;
  while (used.has(String(code))) code += 1;
  return String(code);
};

test("categories: add to a group, refused names, a money account with its kind", async () => {
  const { page, call } = await pageOnSetUpBook(harness, "/settings/categories");
  await page.setViewportSize({ width: 1280, height: 1000 });
  const moneyIn = page.getByRole("region", { name: "Money in" });
  const moneyLives = page.getByRole("region", { name: "Where money lives" });
  await moneyIn.waitFor({ timeout: 20_000 });
  await page.getByRole("region", { name: "Money out" }).waitFor();
  await shot(page, "page");

  // A cost named in lower case elsewhere in the chart holds the name for every group.
  await call("createAccount", [{ code: "7990", name: "matatu fare", type: "expense" }]);
  await page.reload();
  await page.getByRole("region", { name: "Money out" }).getByText("matatu fare", { exact: true }).waitFor();
  const before = await call("listAccounts", []);

  await moneyIn.getByRole("button", { name: "Add to Money in" }).click();
  const dialog = page.getByRole("dialog", { name: "New category: Money in" });
  const name = dialog.getByRole("textbox", { name: "Name" });
  assert.ok(await name.evaluate((input) => input === input.ownerDocument.activeElement), "the name has the focus");
  await name.fill("  x ");
  await dialog.getByText("Give it a name, e.g. Hair products or Matatu fare").waitFor();
  await name.fill("Matatu Fare");
  await dialog.getByText("You already have a category with that name").waitFor();
  await dialog.getByRole("button", { name: "Add" }).click();
  await shot(page, "refused");
  assert.deepEqual(await call("listAccounts", []), before, "a refused name writes nothing");

  await name.fill("  Hair products ");
  await dialog.getByRole("button", { name: "Add" }).click();
  await page.getByText("Hair products added").waitFor();
  await dialog.waitFor({ state: "detached" });
  await moneyIn.getByText("Hair products", { exact: true }).waitFor();
  const hair = (await call("listAccounts", [])).find((account) => account.name === "Hair products");
  assert.deepEqual([hair.code, hair.type], [firstFree(before, 4500), "income"]);

  await moneyLives.getByRole("button", { name: "Add to Where money lives" }).click();
  const moneyDialog = page.getByRole("dialog", { name: "New category: Where money lives" });
  assert.ok(await moneyDialog.getByRole("radio", { name: "Bank account" }).isChecked(), "a bank account by default");
  await moneyDialog.getByRole("textbox", { name: "Name" }).fill("Second till");
  await moneyDialog.getByRole("radio", { name: "Mobile money (M-PESA, till)" }).check();
  await shot(page, "money-dialog");
  await moneyDialog.getByRole("button", { name: "Add" }).click();
  await page.getByText("Second till added").waitFor();
  await moneyLives.getByText("Second till", { exact: true }).waitFor();
  const till = (await call("listAccounts", [])).find((account) => account.name === "Second till");
  assert.deepEqual([till.code, till.type, till.role], [firstFree(before, 1040), "asset", "mobileMoney"]);
  await shot(page, "added");

  // Every code of the money range held: the dialog stays with what was typed.
  const held = new Set((await call("listAccounts", [])).map((account) => account.code));
  for (let code = 1040; code <= 1099; code += 1) {
    if (!held.has(String(code))) await call("createAccount", [{ code: String(code), name: `Held ${code}`, type: "asset" }]);
  }
  await page.reload();
  await moneyLives.getByRole("button", { name: "Add to Where money lives" }).click();
  await moneyDialog.getByRole("textbox", { name: "Name" }).fill("Third till");
  await moneyDialog.getByRole("button", { name: "Add" }).click();
  await page.getByText("You have reached the limit of categories in this group").waitFor();
  assert.equal(await moneyDialog.getByRole("textbox", { name: "Name" }).inputValue(), "Third till");
  assert.equal((await call("listAccounts", [])).some((account) => account.name === "Third till"), false);
  await moneyDialog.getByRole("button", { name: "Cancel" }).click();
  await page.getByRole("dialog", { name: "Leave without saving?" }).getByRole("button", { name: "Leave" }).click();
  await moneyDialog.waitFor({ state: "detached" });

  await page.setViewportSize({ width: 390, height: 844 });
  await moneyIn.getByText("Hair products", { exact: true }).waitFor();
  await shot(page, "phone");
  await moneyIn.getByRole("button", { name: "Add to Money in" }).click();
  await page.getByRole("dialog", { name: "New category: Money in" }).getByRole("textbox", { name: "Name" }).fill("a");
  await page.getByText("Give it a name, e.g. Hair products or Matatu fare").waitFor();
  await shot(page, "phone-dialog");
});
