// What the employee's own screens work out from the engine's answers: the years a P9
// can be asked for, what may still be withdrawn, and the record change a request form
// stands for.
import { amountText, leftText } from "@/kit/days";
import { expiryOf } from "../leave/leave-rules";
import type { LeaveBalance, LeaveType } from "../leave/leave-types";
import { LEAVE_WORDS } from "../leave/leave-words";
import type { PaymentMethod } from "../people-types";
import type { EmployeeContract } from "../contracts/contract-types";
import type { EmploymentLetter, MyApproval, MyPayslip, ProfileChangeRequest } from "./me-types";
import { ME_WORDS } from "./me-words";

/** The years with a posted payslip, newest first: the years a P9 has something to show. */
export function payYears(payslips: readonly MyPayslip[]): number[] {
  return [...new Set(payslips.map((slip) => Number(slip.period.slice(0, 4))))].filter(Number.isFinite).sort((a, b) => b - a);
}

/** Only a request HR has not decided may be withdrawn. */
export function letterWithdrawable(letter: EmploymentLetter): boolean {
  return letter.status === "requested";
}

export function changeWithdrawable(change: ProfileChangeRequest): boolean {
  return change.status === "pending";
}

/** HR takes one letter request at a time: another is asked once the waiting one is settled. */
export function letterWaiting(letters: readonly EmploymentLetter[]): boolean {
  return letters.some(letterWithdrawable);
}

/** The approval's line: what the engine calls it, else that it waits for this person. */
export function approvalTitle(state: Pick<MyApproval, "label">, waiting: string): string {
  return state.label?.trim() ? state.label : waiting;
}

export const TEXT_FIELDS = ["personalPhone", "personalEmail", "address", "phone", "email"] as const;
export type ChangeChoice = (typeof TEXT_FIELDS)[number] | "mpesa" | "bank";
export const CHANGE_CHOICES: readonly ChangeChoice[] = [...TEXT_FIELDS, "mpesa", "bank"];

export interface ChangeForm {
  choice: ChangeChoice;
  value: string;
  bank: string;
  branch: string;
  account: string;
  accountName: string;
  note: string;
}

export const blankChangeForm = (): ChangeForm => ({ choice: "personalPhone", value: "", bank: "", branch: "", account: "", accountName: "", note: "" });

/** The fields of the form the choice needs filled, each left blank. */
export function missingChangeFields(form: ChangeForm): (keyof ChangeForm)[] {
  const needed: (keyof ChangeForm)[] = form.choice === "bank" ? ["bank", "branch", "account"] : ["value"];
  return needed.filter((key) => !String(form[key]).trim());
}

/** The record members the request asks to change, with their new values. */
export function changesOf(form: ChangeForm): Record<string, unknown> {
  if (form.choice === "mpesa") return { paymentMethod: { kind: "mpesa", number: form.value.trim() } satisfies PaymentMethod };
  if (form.choice === "bank") {
    const method: PaymentMethod = { kind: "bank", bank: form.bank.trim(), branch: form.branch.trim(), account: form.account.trim(), accountName: form.accountName.trim() || null };
    return { paymentMethod: method };
  }
  return { [form.choice]: form.value.trim() };
}

/** The balances a manager may see of a report: none of a health-class type, whose fall would tell them health leave was taken. */
export function teamBalances(balances: readonly LeaveBalance[], types: readonly LeaveType[]): LeaveBalance[] {
  return balances.filter((balance) => !types.some((type) => type.id === balance.typeId && type.healthClass));
}

/** A report's balance on the manager's team card: what is left, and of it what has expired, as HR's balances say it. */
export function teamBalanceText(balance: LeaveBalance, type: LeaveType | undefined, today: string): string {
  const { expiredMilli } = expiryOf(balance, today);
  const left = ME_WORDS.left(leftText(balance.availableMilli, type?.unit));
  const expired = expiredMilli > 0 ? `, ${LEAVE_WORDS.includesExpired(amountText(expiredMilli, type?.unit))}` : "";
  return `${type?.name ?? balance.typeId}: ${left}${expired}`;
}

/** The contract in force that the employee has not acknowledged: only an issued or signed version can be. */
export function contractToAcknowledge(contracts: readonly EmployeeContract[]): EmployeeContract | null {
  const live = contracts.filter((c) => c.status === "issued" || c.status === "signed").sort((a, b) => b.version - a.version)[0];
  return live && !live.employeeAckAt ? live : null;
}
