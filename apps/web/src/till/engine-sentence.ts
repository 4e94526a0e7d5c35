// A refused till call in the cashier's terms: a refusal the cashier cannot act on says
// who can.
import { engineSentence } from "@/notify/engine-sentence";

// The books' refusal of a payment into an account whose bank match is signed off.
const SIGNED_OFF_MATCH = "This changes a signed-off bank match. Reopen it first.";
export const SIGNED_OFF_AT_TILL =
  "The bank match of this payment's account is signed off for today, so the sale can't be paid that way: take cash, or ask the owner or accountant to reopen the bank match in Match with bank.";

/** A refused checkout in the cashier's terms. */
export function checkoutSentence(error: unknown): string {
  const sentence = engineSentence(error);
  return sentence === SIGNED_OFF_MATCH ? SIGNED_OFF_AT_TILL : sentence;
}
