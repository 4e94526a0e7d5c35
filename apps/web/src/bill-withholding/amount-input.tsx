// A money field that shows the amount it stands for, and the text as typed while it has
// focus, so a figure worked out elsewhere is never fought over mid-keystroke. Text that
// does not read as an amount stays as typed, with its refusal beneath it.
import { useState } from "react";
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
}

export function AmountInput({ id, amount, onAmount, onProblem, money, describedBy, invalid }: AmountInputProps) {
  const codec = fieldMoney(money.currency.code, money.locale);
  const [typed, setTyped] = useState<string | null>(null);
  const [problem, setProblem] = useState<string | null>(null);
  // As the form kit's fields, the refusal shows once the field is left, not mid-keystroke.
  const [left, setLeft] = useState(false);
  const shown = left ? problem : null;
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
