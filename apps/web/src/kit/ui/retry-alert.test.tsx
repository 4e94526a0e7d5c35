// A read that failed offers "Try again"; one refused for want of access says that
// access is needed instead, and any other refusal says why, since no retry can turn a
// refusal round. Every screen hands its RetryAlert the failure, so it can tell them apart.
import { readFileSync } from "node:fs";
import path from "node:path";
import { render, screen } from "@testing-library/react";
import { DbError } from "@/base/db-error";
import "../test/setup";
import { screenSources } from "../test/screen-sources";
import { ACCESS_NEEDED, RetryAlert } from "./alert";

const NOT_LINKED = "Your login isn't linked to an employee record. Ask HR to link it.";
const ASK_OWNER = "You don't have access to this. Ask an Owner for it.";

describe("RetryAlert", () => {
  it.each([
    ["NO_PERMISSION", new DbError("Your role cannot perform this action.", "NO_PERMISSION"), ASK_OWNER],
    ["HR_FORBIDDEN", new DbError("You don't have access to this. Ask the owner for the right role.", "HR_FORBIDDEN"), ASK_OWNER],
    ["FORBIDDEN", new DbError("Forbidden", "FORBIDDEN"), ASK_OWNER],
    ["BRANCH_FORBIDDEN", new DbError("This is outside the branches you work in.", "BRANCH_FORBIDDEN"), ASK_OWNER],
    ["APPROVAL_FORBIDDEN", new DbError("Not yours to approve", "APPROVAL_FORBIDDEN"), ASK_OWNER],
    ["OUT_OF_SURFACE", new DbError("Not through this key", "OUT_OF_SURFACE"), ASK_OWNER],
    ["PRINCIPAL_CEILING", new DbError("This action needs a signed-in person.", "PRINCIPAL_CEILING"), ASK_OWNER],
    ["NOT_LINKED", new DbError(NOT_LINKED, "NOT_LINKED"), NOT_LINKED],
  ])("%s says access is needed, with no retry", (_, error, sentence) => {
    const retry = vi.fn();
    render(<RetryAlert title="Couldn't load this person" onRetry={retry} error={error} />);
    expect(screen.getByText(ACCESS_NEEDED)).toBeVisible();
    expect(screen.getByText(sentence)).toBeVisible();
    expect(screen.queryByText("Couldn't load this person")).toBeNull();
    expect(screen.queryByRole("button", { name: "Try again" })).toBeNull();
  });

  it.each([
    ["NOT_FOUND", new DbError("Exit not found", "NOT_FOUND"), "Exit not found."],
    ["MODULE_OFF", new DbError("Payroll is off in these books", "MODULE_OFF"), "Payroll is off in these books."],
  ])("%s says why, with no retry", (_, error, sentence) => {
    render(<RetryAlert title="Couldn't load this person" onRetry={() => {}} error={error} />);
    expect(screen.getByText("Couldn't load this person")).toBeVisible();
    expect(screen.getByText(sentence)).toBeVisible();
    expect(screen.queryByRole("button", { name: "Try again" })).toBeNull();
  });

  it.each([
    ["a storage failure", new DbError("Your books could not be read or saved.", "STORAGE_ERROR")],
    ["a network failure", new TypeError("Failed to fetch")],
    ["no failure given", undefined],
  ])("%s offers to try again", (_, error) => {
    render(<RetryAlert title="Couldn't load this person" onRetry={() => {}} error={error} />);
    expect(screen.getByText("Couldn't load this person")).toBeVisible();
    expect(screen.getByRole("button", { name: "Try again" })).toBeVisible();
    expect(screen.queryByText(ACCESS_NEEDED)).toBeNull();
  });
});

it("is handed the failure on every screen", () => {
  const root = path.resolve(__dirname, "../..");
  const without = screenSources(root).flatMap((file) =>
    (readFileSync(file, "utf8").match(/<RetryAlert\b[\s\S]*?\/>/g) ?? []).filter((tag) => !/\berror=\{/.test(tag)).map(() => path.relative(root, file)),
  );
  expect(without).toEqual([]);
});
