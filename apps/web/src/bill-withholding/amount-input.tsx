// A money field that shows the amount it stands for, and the text as typed while it has
// focus, so a figure worked out elsewhere is never fought over mid-keystroke.
import { useState } from "react";
import { fieldMoney, Input, type MoneyFormatter } from "@/kit";

export interface AmountInputProps {
  id: string;
  amount: number | null;
  /** The amount typed, or null once the field is empty. */
  onAmount: (amount: number | null) => void;
  money: MoneyFormatter;
  describedBy?: string;
  invalid?: boolean;
}

export function AmountInput({ id, amount, onAmount, money, describedBy, invalid }: AmountInputProps) {
  const codec = fieldMoney(money.currency.code, money.locale);
  const [typed, setTyped] = useState<string | null>(null);
  return (
    <Input
      id={id}
      inputMode="decimal"
      autoComplete="off"
      className="text-right tabular-nums"
      aria-describedby={describedBy}
      aria-invalid={invalid || undefined}
      value={typed ?? (amount === null ? "" : codec.format(amount))}
      onChange={(event) => {
        const text = event.target.value;
        setTyped(text);
        if (text.trim() === "") onAmount(null);
        else {
          const parsed = codec.parse(text);
          if (parsed !== null) onAmount(parsed);
        }
      }}
      onBlur={() => setTyped(null)}
    />
  );
}
