// A money field that shows the amount it stands for, and the text as typed while it has
// focus, so a figure worked out elsewhere is never fought over mid-keystroke. Text that
// does not read as an amount stays as typed, with its refusal beneath it.
import { useCallback, useEffect, useRef, useState } from "react";
import { DEFAULT_MONEY_INVALID } from "@/kit/form/fields";
import { FieldError, fieldMoney, Input, unreadableAmountMessage, type MoneyFormatter } from "@/kit";

export interface AmountInputProps {
  id: string;
  amount: number | null;
  /** The amount typed, or null once the field is empty. */
  onAmount: (amount: number | null) => void;
  /** The refusal of text that does not read as an amount, or null once it reads (or is cleared). */
  onProblem?: (problem: string | null) => void;
  money: MoneyFormatter;
  describedBy?: string;
  invalid?: boolean;
  /** A refusal of the form's that stands at this field: shown beneath it and named as its description. */
  refusal?: string | null;
}

/**
 * The refusals of a form's amount inputs, by input id: `report` is each input's
 * `onProblem`, and while `standing` the form sends nothing (each refusal is at its field).
 */
export function useAmountProblems(): { standing: boolean; report: (id: string, problem: string | null) => void } {
  const [problems, setProblems] = useState<ReadonlyMap<string, string>>(() => new Map());
  const report = useCallback(
    (id: string, problem: string | null) =>
      setProblems((current) => {
        if ((current.get(id) ?? null) === problem) return current;
        const next = new Map(current);
        if (problem) next.set(id, problem);
        else next.delete(id);
        return next;
      }),
    [],
  );
  return { standing: problems.size > 0, report };
}

export function AmountInput({ id, amount, onAmount, onProblem, money, describedBy, invalid, refusal = null }: AmountInputProps) {
  const codec = fieldMoney(money.currency.code, money.locale);
  // An input taken away (a line removed) takes its refusal with it.
  const reported = useRef(onProblem);
  useEffect(() => {
    reported.current = onProblem;
  });
  useEffect(() => () => reported.current?.(null), []);
  const [typed, setTyped] = useState<string | null>(null);
  const [problem, setProblem] = useState<string | null>(null);
  // As the form kit's fields, the refusal shows once the field is left, not mid-keystroke.
  const [left, setLeft] = useState(false);
  // Text that does not read is refused first; the form's refusal of the amount after it.
  const shown = (left ? problem : null) ?? refusal;
  const refuse = (next: string | null) => {
    setProblem(next);
    onProblem?.(next);
  };
  const errorId = `${id}-amount-error`;
  return (
    <>
      <Input
        id={id}
        inputMode="decimal"
        autoComplete="off"
        className="text-right tabular-nums"
        aria-describedby={[describedBy, shown ? errorId : ""].filter(Boolean).join(" ") || undefined}
        aria-invalid={invalid || !!shown || undefined}
        value={typed ?? (amount === null ? "" : codec.format(amount))}
        onChange={(event) => {
          const text = event.target.value;
          setTyped(text);
          if (text.trim() === "") {
            refuse(null);
            onAmount(null);
            return;
          }
          const parsed = codec.parse(text);
          refuse(parsed === null ? unreadableAmountMessage(text, DEFAULT_MONEY_INVALID, codec.format) : null);
          if (parsed !== null) onAmount(parsed);
        }}
        onBlur={() => {
          setLeft(true);
          if (!problem) setTyped(null);
        }}
      />
      <FieldError id={errorId} messages={shown ? [shown] : []} />
    </>
  );
}
