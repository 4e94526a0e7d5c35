// What a till return sends: the quantities typed per sale line (as the cart reads them;
// one that doesn't read counts as nothing), and when the refund may go ahead.
import { readLineQuantity } from "../line-rules";
import type { ReturnPreview } from "../till-queries";

export const MIN_SEARCH = 3;
export const MAX_REASON = 500;

export interface ReturnLineInput {
  invoiceLine: number;
  quantity: number;
}

/** The search `posSales` is asked, or null below three characters. */
export function saleSearch(text: string): string | null {
  const trimmed = text.trim();
  return trimmed.length >= MIN_SEARCH ? trimmed : null;
}

/** The lines coming back, in sale order: only quantities that read and are above zero. */
export function returnLines(typed: Readonly<Record<number, string>>): ReturnLineInput[] {
  return Object.entries(typed)
    .map(([line, text]) => ({ invoiceLine: Number(line), quantity: readLineQuantity(text) ?? 0 }))
    .filter((line) => line.quantity > 0)
    .sort((a, b) => a.invoiceLine - b.invoiceLine);
}

export interface RefundState {
  saleChosen: boolean;
  lines: readonly ReturnLineInput[];
  reason: string;
  preview: ReturnPreview | undefined;
  previewFailed: boolean;
  /** A fiscal sale that this till can't credit yet. */
  fiscalBlocked: boolean;
}

export function canRefund(state: RefundState): boolean {
  return (
    state.saleChosen &&
    state.lines.length > 0 &&
    state.reason.trim() !== "" &&
    !state.previewFailed &&
    !!state.preview &&
    state.preview.total !== 0 &&
    !state.fiscalBlocked
  );
}
