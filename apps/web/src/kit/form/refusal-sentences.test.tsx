// Every refusal reads as a sentence with its stop, wherever it is drawn and whoever wrote
// it: a field's own check, the form's, or the engine's. A screen draws one through the
// kit's pieces, never as a paragraph of its own that would say it as it was written.
import { render, screen } from "@testing-library/react";
import { RefusalAlert } from "../ui/alert";
import { errorMessages } from "./errors";
import { FieldError } from "./layout";

const WORDED = [
  ["Choose a supplier", "Choose a supplier."],
  ["Give the item a name.", "Give the item a name."],
  ["  Enter an amount like 1,500 or 1,500.50 ", "Enter an amount like 1,500 or 1,500.50."],
  ["Is this the right customer?", "Is this the right customer?"],
  ["Saving…", "Saving…"],
  ["Keep the PIN secret!", "Keep the PIN secret!"],
] as const;

describe("a refusal's sentence", () => {
  it.each(WORDED)("%j reads %j at its field", (given, shown) => {
    render(<FieldError messages={[given]} />);
    expect(screen.getByRole("alert")).toHaveTextContent(shown, { normalizeWhitespace: false });
  });

  it.each(WORDED)("%j reads %j above the form", (given, shown) => {
    render(<RefusalAlert refusal={given} />);
    expect(screen.getByText(shown)).toBeInTheDocument();
  });

  it("is said once whether or not its writer gave the stop", () => {
    expect(errorMessages(["Choose a customer", "Choose a customer.", { message: "Enter the price" }, " ", undefined])).toEqual(["Choose a customer.", "Enter the price."]);
  });
});

// Every source of the interface, as text: a refusal drawn by hand is found wherever it is.
const SOURCES = import.meta.glob<string>(["/src/**/*.tsx", "!/src/**/*.test.tsx"], { query: "?raw", import: "default", eager: true });
const OWN_ALERT = /<\w+[^>]*(role="alert"[^>]*text-destructive|text-destructive[^>]*role="alert")/;

it("is drawn by the kit on every screen, none as an alert of its own", () => {
  expect(Object.keys(SOURCES).length).toBeGreaterThan(500);
  const drawnByHand = Object.entries(SOURCES)
    .filter(([file, text]) => file !== "/src/kit/form/layout.tsx" && OWN_ALERT.test(text))
    .map(([file]) => file);
  expect(drawnByHand).toEqual([]);
});
