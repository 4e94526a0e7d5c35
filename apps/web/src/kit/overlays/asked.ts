// One dialog that asks one of several questions. What it shows is the question
// last asked, kept while the dialog leaves: the caller's "nothing asked" would
// otherwise redraw the leaving dialog as another question for as long as it
// takes to go, a flash a person sees and a second button of that name.
import { useCallback, useState } from "react";

export function useAsked<T extends string>(first: T): { asked: T | null; shown: T; ask: (question: T) => void; close: () => void } {
  const [asked, setAsked] = useState<T | null>(null);
  const [shown, setShown] = useState<T>(first);
  const ask = useCallback((question: T) => {
    setShown(question);
    setAsked(question);
  }, []);
  const close = useCallback(() => setAsked(null), []);
  return { asked, shown, ask, close };
}
