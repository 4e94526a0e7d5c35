// Every screen's wording of a refusal: the engine's own sentence, ended as a sentence
// ends, or the shell's wording of its code where it gave no sentence of its own.
import { DbError } from "@/base/db-error";
import { engineSentence } from "./engine-sentence";
import { errorMessage } from "./errors";

describe("a refusal's sentence", () => {
  it.each([
    ["without its full stop", new DbError("This group period is already locked", "INVALID_INPUT"), "This group period is already locked."],
    ["with its full stop", new DbError("This sale oversells stock. Confirm to continue.", "CONFIRMATION_REQUIRED"), "This sale oversells stock. Confirm to continue."],
    ["asking", new DbError("Is the till still open?", "CONFLICT"), "Is the till still open?"],
    ["exclaiming", new DbError("The manager's PIN was wrong!", "FORBIDDEN"), "The manager's PIN was wrong!"],
    ["trailing off", new DbError("Reading the statement…", "BOOKS_BUSY"), "Reading the statement…"],
    ["padded with spaces", new DbError("  Choose an asset class \n", "INVALID_INPUT"), "Choose an asset class."],
    ["ending in a name", new DbError('No item "Flour 2kg"', "NOT_FOUND"), 'No item "Flour 2kg".'],
  ])("%s", (_kind, error, sentence) => {
    expect(engineSentence(error)).toBe(sentence);
  });

  it.each([
    ["an empty sentence of a code", new DbError("", "INVALID_INPUT")],
    ["spaces only", new DbError("   ", "PERIOD_LOCKED")],
    ["a sentence without a code", new DbError("sqlite: constraint failed")],
    ["a failure of the page itself", new TypeError("Cannot read properties of undefined")],
    ["nothing thrown of ours", "offline"],
  ])("%s is worded by its code", (_kind, error) => {
    expect(engineSentence(error)).toBe(errorMessage(error));
    expect(engineSentence(error)).toMatch(/[.!?]$/);
  });
});
