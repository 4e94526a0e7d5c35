// Kenyan mobile numbers as M-PESA and WhatsApp take them.
/** 254 and the nine digits of a Kenyan mobile line (starting 1 or 7), else null. */
export function normalisePhone(text: string): string | null {
  let digits = text.replace(/[\s()-]/g, "");
  if (digits.startsWith("+")) digits = digits.slice(1);
  if (digits.startsWith("254")) digits = digits.slice(3);
  else if (digits.startsWith("0")) digits = digits.slice(1);
  return /^[17]\d{8}$/.test(digits) ? `254${digits}` : null;
}
