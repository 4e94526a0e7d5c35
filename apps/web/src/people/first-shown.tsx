// A long list on a card shows its first few and a button for the rest: a business of
// hundreds of people has thousands of open tasks and reminders, and the card must
// stay a card.
import { useState } from "react";
import { Button } from "@/kit";

/** The first `first` items until the rest are asked for, and how many wait. */
export function useFirstShown<T>(items: readonly T[], first: number) {
  const [all, setAll] = useState(false);
  const hidden = all ? 0 : Math.max(items.length - first, 0);
  return { shown: hidden > 0 ? items.slice(0, first) : items, hidden, showAll: () => setAll(true) };
}

export function ShowRest({ hidden, onClick }: { hidden: number; onClick: () => void }) {
  if (hidden <= 0) return null;
  return (
    <Button size="sm" variant="ghost" className="self-start" onClick={onClick}>
      {`${hidden} more`}
    </Button>
  );
}
