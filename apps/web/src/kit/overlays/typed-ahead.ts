// Keys typed after the key that opens a box and before its input has focus. A box loaded on
// first use can take a third of a second to take focus on a freshly loaded page, and a person
// who knows the key types on at once: until then the page, not the box, would get the letters.
import { useEffect, useMemo, useRef } from "react";

export interface TypedAhead {
  /** What was typed so far; holding ends, so the keys after it reach the input itself. */
  take(): string;
  /** Holding ends and what was typed is dropped, as when the box closed before its input took focus. */
  stop(): void;
}

export function holdTypedAhead(target: Window = window): TypedAhead {
  let typed = "";
  const onKey = (event: KeyboardEvent) => {
    if (event.isComposing || event.ctrlKey || event.metaKey || event.altKey) return;
    if (event.key === "Backspace") typed = typed.slice(0, -1);
    else if (event.key.length === 1) typed += event.key;
    else return;
    // Nor does it reach whatever held focus on the page when the box was asked for.
    event.preventDefault();
    event.stopPropagation();
  };
  target.addEventListener("keydown", onKey, true);
  const stop = () => target.removeEventListener("keydown", onKey, true);
  return {
    take() {
      stop();
      const text = typed;
      typed = "";
      return text;
    },
    stop() {
      stop();
      typed = "";
    },
  };
}

/** One hold at a time for a box: begun as it is asked for, taken by its input's focus. */
export function useTypedAhead() {
  const held = useRef<TypedAhead | null>(null);
  useEffect(() => () => held.current?.stop(), []);
  return useMemo(
    () => ({
      start() {
        held.current?.stop();
        held.current = holdTypedAhead();
      },
      stop() {
        held.current?.stop();
        held.current = null;
      },
      take() {
        const typed = held.current?.take() ?? "";
        held.current = null;
        return typed;
      },
    }),
    [],
  );
}
