// A Kenyan taxpayer's KRA PIN: A (a person) or P (any other taxpayer), nine digits
// and a check letter. People type it with spaces and in lower case.
export const KRA_PIN = /^[AP]\d{9}[A-Z]$/;
export const PIN_MAX = 14;
export const PIN_WRONG = "PIN looks wrong (format P051234567X)";

/** What a contact's tax number is called in a book of the pack: in Kenya KRA's own name for it. */
export function taxIdLabel(packId: string | null | undefined): string {
  return packId === "ke" ? "KRA PIN" : "Tax PIN";
}

export function normalizePin(text: string): string {
  return text.replace(/\s+/g, "").toUpperCase();
}

/** The PIN problem to show, or null for an empty or well-formed PIN. */
export function pinProblem(text: string): string | null {
  const pin = normalizePin(text);
  return pin && !KRA_PIN.test(pin) ? PIN_WRONG : null;
}
