// The withholding part of a bill form: which codes it offers, what each election applies
// to, the preview per code, the refusals on saving and the elections as the engine
// stores them. Amounts use the engine's rate rule through the core module, so the
// preview rounds as the payment will.
import { db } from "@/engine/client";
import { core } from "@/wasm/core";
import type { WhtCode, WithholdingSettings } from "./codes";
import { isVatClass } from "./codes";

/** A line of the bill form as the editor needs it; a blank line is not saved with the bill. */
export interface BillFormLine {
  key: string;
  description: string;
  /** The line's amount before VAT, in minor units. */
  net: number;
  taxClass: string | null;
  blank?: boolean;
}

/** An election being edited: `lineKey` "" is the whole bill, `code` "" is no type yet. */
export interface ElectionDraft {
  key: string;
  code: string;
  lineKey: string;
  amountOverride: number | null;
  note: string;
}

export interface BillWithholdingElection {
  code: string;
  lineIndex: number | null;
  amountOverride: number | null;
  note: string | null;
}

export const WHOLE_BILL = "";
export const NONE_SWITCHED_ON = "Switch on the types you withhold in settings first.";
export const NOT_SWITCHED_ON = "Not switched on in settings";
export const CONFIRM_RATE = "Confirm this rate";
export const CHOOSE_A_TYPE = "Choose a type";
export const ONE_TYPE_PER_LINE = "Only one income and one VAT type per line";

export function savedLines(lines: readonly BillFormLine[]): BillFormLine[] {
  return lines.filter((line) => !line.blank);
}

export function appliesToItems(lines: readonly BillFormLine[]): { value: string; label: string }[] {
  return [
    { value: WHOLE_BILL, label: "Whole bill" },
    ...savedLines(lines).map((line, index) => ({
      value: line.key,
      label: line.description.trim() ? `Line ${index + 1} · ${line.description.trim()}` : `Line ${index + 1}`,
    })),
  ];
}

export function switchedOn(code: WhtCode, settings: WithholdingSettings): boolean {
  return code.kind === "vat" ? settings.vatAgent : settings.incomeCodes.includes(code.id);
}

/** The codes "Add withholding" offers: those switched on plus those already chosen, VAT first, then by name. */
export function offeredCodes(codes: readonly WhtCode[], settings: WithholdingSettings, chosen: readonly string[]): WhtCode[] {
  return codes
    .filter((code) => switchedOn(code, settings) || chosen.includes(code.id))
    .sort((a, b) => (a.kind !== b.kind ? (a.kind === "vat" ? -1 : 1) : a.name.localeCompare(b.name)));
}

/** The election's lines: its one line or every saved line, only VAT-carrying ones for a VAT code. */
function electionLines(election: ElectionDraft, lines: readonly BillFormLine[], code: WhtCode): BillFormLine[] {
  const reached = savedLines(lines).filter((line) => election.lineKey === WHOLE_BILL || line.key === election.lineKey);
  return code.kind === "vat" ? reached.filter((line) => isVatClass(line.taxClass)) : reached;
}

function lineGone(election: ElectionDraft, lines: readonly BillFormLine[]): boolean {
  return election.lineKey !== WHOLE_BILL && !savedLines(lines).some((line) => line.key === election.lineKey);
}

/** The elections that count, with their number on the form and their code: typed, on a line still there. */
function countedElections(elections: readonly ElectionDraft[], lines: readonly BillFormLine[], codes: readonly WhtCode[]) {
  return elections.flatMap((election, index) => {
    const code = codes.find((each) => each.id === election.code);
    return code && !lineGone(election, lines) ? [{ election, index, code }] : [];
  });
}

export interface ElectionFigures {
  taxable: number;
  worked: number;
  withheld: number;
}

export function electionFigures(election: ElectionDraft, lines: readonly BillFormLine[], code: WhtCode): ElectionFigures {
  const taxable = electionLines(election, lines, code).reduce((sum, line) => sum + line.net, 0);
  const worked = core.applyRate(taxable, code.rateBps);
  return { taxable, worked, withheld: election.amountOverride ?? worked };
}

function overrideDiffers(election: ElectionDraft, figures: ElectionFigures): boolean {
  return election.amountOverride !== null && election.amountOverride !== figures.worked;
}

export interface WithholdingDeduction {
  billId: string;
  code: string;
  kind: string;
  taxable: number;
  rateBps: number;
  amount: number;
  note: string | null;
}

/** The engine's working of a settlement: what it pays in cash and what it withholds. */
export interface WithholdingPreview {
  gross: number;
  cash: number;
  withheld: number;
  deductions: WithholdingDeduction[];
  warnings: string[];
}

/** The first reason the bill form cannot be saved with these elections, or null. */
export function billWithholdingProblem(
  elections: readonly ElectionDraft[],
  lines: readonly BillFormLine[],
  codes: readonly WhtCode[],
): string | null {
  if (elections.some((election) => election.code === "")) return CHOOSE_A_TYPE;
  const saved = savedLines(lines);
  const counted = countedElections(elections, lines, codes);
  const claimed = new Set<string>();
  for (const { election, code } of counted) {
    const reached = election.lineKey === WHOLE_BILL ? saved.map((line) => line.key) : [election.lineKey];
    for (const lineKey of reached) {
      const claim = `${code.kind}\u0000${lineKey}`;
      if (claimed.has(claim)) return ONE_TYPE_PER_LINE;
      claimed.add(claim);
    }
  }
  for (const { election, index, code } of counted) {
    if (overrideDiffers(election, electionFigures(election, lines, code)) && election.note.trim() === "") {
      return `Withholding ${index + 1}: explain the different amount`;
    }
  }
  return null;
}

/** The elections as the engine stores them: typeless ones and those of removed lines dropped. */
export function storedElections(
  elections: readonly ElectionDraft[],
  lines: readonly BillFormLine[],
  codes: readonly WhtCode[],
): BillWithholdingElection[] {
  const saved = savedLines(lines);
  return countedElections(elections, lines, codes).map(({ election, code }) => {
    const differs = overrideDiffers(election, electionFigures(election, lines, code));
    return {
      code: code.id,
      lineIndex: election.lineKey === WHOLE_BILL ? null : saved.findIndex((line) => line.key === election.lineKey),
      amountOverride: differs ? election.amountOverride : null,
      note: differs ? election.note.trim() : null,
    };
  });
}

/**
 * After the draft bill is saved: stores its elections when it has some now or had some
 * before (so removing the last one clears them). Answers whether it called the engine.
 */
export async function saveBillWithholding(
  billId: string,
  edit: { elections: readonly ElectionDraft[]; lines: readonly BillFormLine[]; codes: readonly WhtCode[]; hadElections: boolean },
): Promise<boolean> {
  const elections = storedElections(edit.elections, edit.lines, edit.codes);
  if (elections.length === 0 && !edit.hadElections) return false;
  await db.setBillWithholding({ billId, elections });
  return true;
}
