// The partner course's six lessons: short texts of paragraphs and bullet
// lists, with **bold** spans.
export type LessonBlock = { p: string } | { ul: string[] };

export interface Lesson {
  title: string;
  blocks: LessonBlock[];
}

export const LESSONS: readonly Lesson[] = [
  {
    title: "Invoices and customer payments",
    blocks: [
      { p: "An invoice records a sale the customer will pay later. Tavoro posts it to **sales** and to **money owed by customers** in one entry." },
      { ul: ["Send the invoice from the invoice screen, by email or as a PDF.", "Record the payment when it lands, against the invoice it pays.", "Part payments leave the rest owed and show in the customer's statement."] },
      { p: "Never post a customer payment as plain income: it would count the sale twice." },
    ],
  },
  {
    title: "eTIMS basics",
    blocks: [
      { p: "Kenyan businesses sign each sales invoice with KRA through **eTIMS**. Tavoro sends the invoice and keeps KRA's answer with it." },
      { ul: ["An invoice **waiting** has not reached KRA yet; it goes when the device is back online.", "A **failed** invoice needs attention: open it to read KRA's reason.", "The practice console counts both for every client."] },
    ],
  },
  {
    title: "Bank matching",
    blocks: [
      { p: "Matching pairs each **bank or M-PESA statement line** with the entry that records it in the books." },
      { ul: ["Import the statement, then confirm the suggested matches.", "A line with no entry yet is recorded from the statement.", "The oldest unmatched line tells you how far behind a client is."] },
    ],
  },
  {
    title: "VAT and PAYE workings",
    blocks: [
      { p: "The tax screens work out each return from the books. **Check the working** before filing, then record the filing so the console shows it as filed." },
      { ul: ["VAT for a month is due on the 20th of the next month.", "PAYE for a month is due on the 9th of the next month.", "Mark taxes as reviewed once you have checked them."] },
    ],
  },
  {
    title: "Payroll",
    blocks: [
      { p: "A payroll run works out each employee's pay, PAYE and deductions for the month, and posts **one entry** for the run once it is approved." },
      { ul: ["Keep employees' details current before the run.", "Post the run before paying, so PAYE owed shows in the books.", "Send payslips from the run."] },
    ],
  },
  {
    title: "Closing a month",
    blocks: [
      { p: "Closing a month **locks** it: nothing dated in it can change without reopening it, which is recorded." },
      { ul: ["Match the bank, clear the review inbox and attach missing receipts first.", "Check the trial balance and run Verify books.", "Lock the month; the console then reads it as closed."] },
    ],
  },
];

/** A paragraph as runs of plain and bold text. */
export function boldRuns(text: string): { text: string; bold: boolean }[] {
  return text.split("**").map((part, index) => ({ text: part, bold: index % 2 === 1 })).filter((run) => run.text !== "");
}
