// Where the cash book import stands, each step with what it carries, and the step of
// the bar each stage shows.
import type { ImportStatementResult } from "@/bank/import/result";
import type { OpeningBalancesOffer } from "@/books";
import type { CashBookMapping, MonthlySummary } from "@/wasm/importers";
import type { Plans, SheetCategoryGroup } from "./category-plan";
import type { StartPlan } from "./check-rules";
import type { MonthlyRow } from "./monthly";
import type { SheetFile } from "./read-sheet-file";
import type { BookRead } from "./sheet-tasks";

export interface ReadBook {
  chosen: number[];
  mapping: CashBookMapping;
  book: BookRead;
  groups: SheetCategoryGroup[];
  plans: Plans;
}

export interface MonthlyRead {
  summary: MonthlySummary;
  rows: MonthlyRow[];
  signFromCategory: boolean;
  groups: SheetCategoryGroup[];
  plans: Plans;
}

export type Stage =
  | { at: "file"; error?: string }
  | { at: "tabs"; sheet: SheetFile }
  // `balanceWay`: the chosen columns' balance ran against them on every row, and this is their other way round.
  | { at: "columns"; sheet: SheetFile; chosen: number[]; mapping: CashBookMapping | null; error?: string; balanceWay?: CashBookMapping }
  | { at: "categories"; sheet: SheetFile; read: ReadBook }
  | { at: "check"; sheet: SheetFile; read: ReadBook; startPlan: StartPlan; start: string | null }
  | { at: "done"; result: ImportStatementResult; opening: OpeningBalancesOffer | null }
  | { at: "monthly"; sheet: SheetFile; summary: MonthlySummary }
  | { at: "monthlyCategories"; sheet: SheetFile; monthly: MonthlyRead }
  | { at: "monthlyCheck"; sheet: SheetFile; monthly: MonthlyRead; startNote: { text: string; refused: boolean } | null }
  | { at: "monthlyDone"; added: number; already: number };

const STEP_OF: Readonly<Record<Stage["at"], number>> = {
  file: 0,
  tabs: 0,
  columns: 1,
  monthly: 1,
  categories: 2,
  monthlyCategories: 2,
  check: 3,
  monthlyCheck: 3,
  done: 4,
  monthlyDone: 4,
};

export const stepOf = (stage: Stage) => STEP_OF[stage.at];
