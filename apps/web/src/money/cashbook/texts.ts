// The cash book import's own words, as the screen shows them.
import { counted } from "@/kit";
import type { CashBookDirection, CashBookSkipReason, MonthlySummaryLayout } from "@/wasm/importers";

export const TITLE = "Bring your spreadsheet";
export const SUBTITLE = "Your Excel or CSV cash book, into your books.";
export const STEPS = ["File", "Columns", "Categories", "Check", "Done"] as const;

export const CHOOSE_TITLE = "Choose your spreadsheet";
export const CHOOSE_BUTTON = "Choose spreadsheet";
export const CHOOSE_DROP = "Or drop the file here.";
export const CHOOSE_NOTE = "Needs a date, a description and an amount.";
export const READING = "Reading your spreadsheet…";
export const UNSUPPORTED = "Choose an Excel (.xlsx) or CSV file.";
export const TOO_BIG = "This file is too big. Save a shorter period in a new file and try again.";
export const NO_ROWS = "This file has no rows we can read.";
export const ROWS_GONE = "The file's rows are no longer at hand. Choose the file again.";

export const TABS_TITLE = "Which tabs?";
export const TABS_NOTE = "Tabs with the same columns are read together.";
export const SAME_COLUMNS = "Same columns";
export const DIFFERENT_COLUMNS = "Different columns";
export const PICK_A_TAB = "Pick at least one tab.";
export const CONTINUE = "Continue";
export const DIFFERENT_FILE = "Choose a different file";
export const BACK = "Back";

export const COLUMNS_TITLE = "Which column is which?";
export const SIDES_UNTOLD =
  "In a cash book Dr (debit) is money in; on a bank's statement it is money out, and nothing in this file settles which this is: it has no balance, or its balance runs a bank's way. Check which column is Money in and which is Money out, or which way its Dr/Cr goes.";
export const SIDES_AGAINST_BALANCE =
  "The balance in this file runs against the columns you chose on every row: what you call money in takes it down, and money out takes it up. Check which column is Money in and which is Money out, or which way its Dr/Cr goes.";
export const SIDES_AS_CHOSEN = "As you chose them";
export const SIDES_BALANCE_WAY = "The way the balance runs";
export const DIRECTION_LABEL = "Your amounts";
export const DIRECTION_LABELS: Readonly<Record<CashBookDirection, string>> = {
  signed: "A minus means money out",
  out: "All money out",
  in: "All money in",
  category: "The category decides",
};

export const CATEGORIES_TITLE = "Match your categories";
export const NO_CATEGORY = "No category";
export const NO_CATEGORY_ROWS = "rows with no category";
export const TO_REVIEW = "Decide in To review";
export const IN = "In";
export const OUT = "Out";

export const MONEY_IN = "Money in";
export const MONEY_OUT = "Money out";
export const WHICH_ACCOUNT = "Which account is this money in?";
export const CHOOSE_ACCOUNT_FIRST = "Choose an account first.";
export const NOTHING_TO_IMPORT = "Nothing to import";
export const NO_USABLE_ROWS = "We found no rows with a date and an amount. Check the columns.";
export const IMPORTING = "Importing…";

export const SKIP_LABELS: Readonly<Record<CashBookSkipReason, string>> = {
  totals: "Totals",
  opening: "Balance brought forward",
  date: "Date not readable",
  amount: "Amount not readable",
  noAmount: "No amount",
  heading: "Headings and notes",
  blank: "Empty rows",
};
export const SKIP_ORDER: readonly CashBookSkipReason[] = ["totals", "opening", "date", "amount", "noAmount", "heading", "blank"];
export const SKIPPED_SHOWN = 40;

export const DONE_TITLE = "Your spreadsheet is in";
export const NOTHING_NEW = "Nothing new: every transaction in this file was imported before.";
export const GO_TO_REVIEW = "Go to To review";
export const SEE_MONEY = "See money in & out";
export const ANOTHER = "Bring another spreadsheet";

export const OPENING_TITLE = "Opening balances";
export const OPENING_HINT = "From your sheet's first balance. Leave a place empty if you're not sure.";
export const OPENING_SAVE = "Save opening balances";
export const NOT_NOW = "Not now";

export const MONTHLY_TITLE = "A monthly summary";
export const MONTHLY_LAYOUTS: Readonly<Record<MonthlySummaryLayout, string>> = {
  monthCategoryRows: "One row per month and category",
  monthRows: "One row per month, a column per category",
  categoryRows: "One row per category, a column per month",
};
export const MONTHLY_EACH = " Each month becomes one entry in your books.";
export const AS_TRANSACTIONS = "Read it as single transactions instead";
export const MONTHLY_ACCOUNT = "Which account did this money go through?";
export const MONTHLY_DONE_TITLE = "Your monthly summary is in";
export const MONTHLY_MEMO = "Monthly summary";

export const categoryFor = (name: string) => `Category for ${name}`;
export const newCategory = (name: string) => `New category: ${name}`;
export const importCount = (count: number) => `Import ${counted(count, "transaction", "transactions")}`;
export const notRead = (tabs: readonly string[]) => `Not read (different columns): ${tabs.join(", ")}`;
export const startMyBooks = (day: string) => `Start my books on ${day}`;
export const openingQuestion = (day: string) => `What did you have at the end of ${day}, the day before your first row?`;
export const monthlyStart = (day: string) => `Your books will start on ${day}, the first month in the sheet.`;
export const bringMonths = (count: number) => `Bring ${counted(count, "month", "months")} in`;
