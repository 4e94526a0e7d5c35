// The statement import's own messages, word for word as the screen shows them.
export const TOO_MANY_LINES = "Import at most 100,000 lines at a time. Split the file and try again.";
export const TOO_BIG = "This file is too big. Export a shorter period (e.g. 3 months) and try again.";
export const UNKNOWN_KIND = "We can't read this kind of file. Choose a PDF, CSV, Excel or OFX statement.";
export const PASSWORD_EMPTY = "Enter the code from the SMS";
export const PASSWORD_WRONG = "That code didn't open it. Use the one from the SMS that came with this statement.";
export const NO_TRANSACTIONS = "We couldn't find any transactions in this file. Check it's the statement export, not a summary.";
export const MPESA_BUSINESS =
  "We couldn't read transactions from this Till or Paybill statement. Try the CSV or Excel export from the M-PESA Business portal.";
export const MPESA_PERSONAL = "We couldn't find M-PESA transactions. Is this the full statement PDF from Safaricom?";
export const PDF_UNREAD = "We couldn't read transactions from this PDF. If your bank offers CSV or Excel, download that instead.";
export const CHOOSE_ACCOUNT = "Choose an account first.";
export const MONEY_CODES_FULL = "Every money account code from 1040 to 1099 is taken. Choose one of your accounts instead.";
export const BAD_BALANCES = "Enter valid opening and closing balances";
export const NOTHING_NEW = "Nothing new: every transaction in this file was imported before.";
export const BALANCE_OWED = "The balance on this statement is an amount owed, as on a card or a loan: it rises with money out. Each transaction is read by its column.";
export const BALANCES_MISSING = "Some balances on the statement don't add up — a page may be missing. Check you have the full statement.";
export const START_MOVED_NOTE = "Books start date changed";
export const REVIEW_NOT_OPEN =
  "Posting imported lines from the review inbox is not in this version yet. The lines are kept with their suggested categories and wait there; nothing of them is in your books until they are posted.";

export function notThisReader(label: string): string {
  return `This doesn't look like a ${label} statement. Choose Detect automatically, or a different source.`;
}
