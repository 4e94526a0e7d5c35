// Classification of thrown values into the user's codes, and their wording.
import { DbError } from "@/base/db-error";
import { classify, errorMessage, formMessage } from "@/notify/errors";

function named(name: string, message = "") {
  const error = new Error(message);
  error.name = name;
  return error;
}

describe("classification", () => {
  it.each([
    ["a table code", new DbError("x", "PERIOD_LOCKED"), "PERIOD_LOCKED"],
    ["an alias", new DbError("x", "NOT_READY"), "BOOKS_BUSY"],
    ["an alias in lower case", { code: "network" }, "OFFLINE"],
    ["a pass-through code", new DbError("Invoice not found", "NOT_FOUND"), "UNKNOWN"],
    ["an unknown outcome before its code", { code: "UNAVAILABLE", unknownOutcome: true }, "UNKNOWN_OUTCOME"],
    ["an engine code without wording falls to the status", { code: "WEIRD", status: 409 }, "CONFLICT"],
    ["a 422", { status: 422 }, "INVALID_INPUT"],
    ["a 503", { status: 503 }, "SERVICE_BUSY"],
    ["an abort", named("AbortError"), "CANCELLED"],
    ["a full disk", new Error("Disk is full"), "STORAGE_FULL"],
    ["storage far from full", new Error("storage quite nearly completely full"), "UNKNOWN"],
    ["a size limit", new Error("Choose a file of at most 50 MB"), "TOO_LARGE"],
    ["a wrong secret", named("OperationError"), "WRONG_SECRET"],
    ["another product's file", new Error("This is not a Tavoro backup"), "INVALID_BACKUP"],
    ["a lock message", new Error("Books are locked up to 2025-03-05"), "PERIOD_LOCKED"],
    ["a missing record", new Error("Invoice not found"), "CONFLICT"],
    ["a failed chunk", new TypeError("Failed to fetch dynamically imported module"), "ENGINE_LOAD"],
    ["a network failure", new TypeError("Load failed"), "OFFLINE"],
    ["a status of zero", { status: 0 }, "OFFLINE"],
    ["anything else", new Error("Something odd"), "UNKNOWN"],
  ])("%s", (_, value, code) => {
    expect(classify(value)).toBe(code);
  });
});

describe("messages", () => {
  it("words the engine's validation sentence for forms and the generic one elsewhere", () => {
    const error = new DbError("Choose an employee", "INVALID_INPUT");
    expect(formMessage(error)).toBe("Choose an employee.");
    expect(errorMessage(error)).toBe("We couldn't use those details. Check the fields and try again.");
    expect(formMessage(new DbError("  Pick a date!  ", "INVALID_DATE"))).toBe("Pick a date!");
    // A step held back for a note on its warnings says so in the engine's words.
    expect(formMessage(new DbError("Review the warnings and add a note to continue.", "NOTE_REQUIRED"))).toBe("Review the warnings and add a note to continue.");
    expect(formMessage(new DbError("The reversal date cannot precede the bill, dated 2036-03-16. Void it on that day or later", "INVALID_INPUT"))).toBe(
      "The reversal date cannot precede the bill, dated 16 Mar 2036. Void it on that day or later.",
    );
    expect(formMessage(new DbError("Reference 2036-13-40 is not a day", "INVALID_INPUT"))).toBe("Reference 2036-13-40 is not a day.");
    expect(formMessage(new DbError("This is dated 2025-12-15, before your books start on 2026-01-01", "INVALID_INPUT"))).toMatch(/^Your books start on 1 Jan 2026\./);
    // A login without an employee record reads why and who links it.
    expect(formMessage(new DbError("Your login isn't linked to an employee record. Ask HR to link it.", "NOT_LINKED"))).toBe(
      "Your login isn't linked to an employee record. Ask HR to link it.",
    );
    // A leaver past the reading time reads when it closed, as the screens write days.
    expect(
      formMessage(new DbError("Your employment has ended, and your records here could be read until 2026-02-28. Ask HR for copies of them.", "NOT_LINKED")),
    ).toBe("Your employment has ended, and your records here could be read until 28 Feb 2026. Ask HR for copies of them.");
    expect(formMessage(new DbError("", "INVALID_AMOUNT"))).toBe(
      "That amount couldn't be saved. Enter an amount greater than zero.",
    );
  });

  it.each([
    [
      new DbError("Books are locked up to 2025-03-05", "PERIOD_LOCKED"),
      "Your books are closed up to 5 Mar 2025. Use a later date, or reopen them in Settings → Business.",
    ],
    [
      new DbError("This is dated 2025-12-15, before your books start on 2026-01-01. Date it on or after 2026-01-01", "INVALID_INPUT"),
      "Your books start on 1 Jan 2026. Use that date or a later one; what came before belongs in the opening balances.",
    ],
    [
      new DbError("Switch on Payroll in Settings to make changes", "MODULE_OFF"),
      "Payroll is off. Switch it on in Settings → Features, or ask an Owner.",
    ],
    [{ code: "RATE_LIMITED", retryAfterSeconds: 7200 }, "Too many requests. Try again in 3,600 seconds."],
    [{ code: "RATE_LIMITED", retryAfterSeconds: 0.4 }, "Too many requests. Try again in 1 second."],
    [{ code: "RATE_LIMITED", retryAfterSeconds: 2.1 }, "Too many requests. Try again in 3 seconds."],
    [{ code: "RATE_LIMITED" }, "Too many requests. Wait a minute and try again."],
  ])("words %o", (value, message) => {
    expect(errorMessage(value)).toBe(message);
  });

  it("uses the caller's fallback for an unknown failure", () => {
    expect(errorMessage(new Error("x"), "Couldn't send it.")).toBe("Couldn't send it.");
    expect(errorMessage(new DbError("gone", "NOT_FOUND"))).toMatch(/^We couldn't finish that action/);
  });

  it("keeps the eTIMS agent's own sentence, chosen fit to show where it was made", () => {
    // As the agent's layer throws it (this layer may not import it): its name and code.
    const agentFailure = (code: string, message: string) => Object.assign(named("LocalEtimsError", message), { code });
    expect(errorMessage(agentFailure("KRA_UNAVAILABLE", "KRA's eTIMS isn't answering."))).toBe("KRA's eTIMS isn't answering.");
    expect(errorMessage(agentFailure("NOT_CONFIGURED", "eTIMS isn't set up on this computer yet."))).toBe("eTIMS isn't set up on this computer yet.");
    // Any other failure that only says so in words still reads the generic sentence.
    expect(errorMessage(new Error("KRA's eTIMS isn't answering."))).toMatch(/^We couldn't finish that action/);
  });
});
