// The live hint under a KRA PIN field: once typing has stopped for 600 ms, a
// PIN of the right pattern is checked with KRA (while online), and KRA's
// answer for a PIN is reused for an hour. What KRA says is shown as text.
import { useEffect, useState } from "react";
import { cn, useOnline } from "@/kit";
import { isAbortError } from "@/online/errors";
import { KRA_PIN, normalizePin } from "@/packs/kra-pin";
import { isKraOffline, kraGateway, kraOffers, type KraGateway, type PinCheck } from "./kra-gateway";
import { useKraStatus } from "./kra-status";

export const TYPING_PAUSE_MS = 600;
const ANSWER_KEPT_MS = 60 * 60_000;

export type HintTone = "muted" | "ok" | "warning";

export interface Hint {
  tone: HintTone;
  text: string;
}

export const CHECKING_HINT: Hint = { tone: "muted", text: "Checking with KRA…" };
export const OFFLINE_HINT: Hint = { tone: "muted", text: "Couldn't check with KRA, offline" };

export function hintOf(answer: PinCheck): Hint {
  if (!answer.valid) return { tone: "warning", text: answer.problem ?? "KRA has no taxpayer with this PIN" };
  if (answer.problem) return { tone: "warning", text: answer.name ? `KRA: ${answer.name}. ${answer.problem}` : answer.problem };
  return { tone: "ok", text: answer.name ? `KRA: ${answer.name}` : "KRA knows this PIN" };
}

/** KRA's answers by PIN, each kept for an hour from when it came. */
export function createPinChecks(gateway: Pick<KraGateway, "pinCheck">, now: () => number = Date.now) {
  const answers = new Map<string, { answer: PinCheck; at: number }>();
  return {
    kept(pin: string): PinCheck | null {
      const kept = answers.get(pin);
      return kept && now() - kept.at < ANSWER_KEPT_MS ? kept.answer : null;
    },
    async check(pin: string, signal?: AbortSignal): Promise<PinCheck> {
      const kept = this.kept(pin);
      if (kept) return kept;
      const answer = await gateway.pinCheck(pin, signal);
      answers.set(pin, { answer, at: now() });
      return answer;
    },
  };
}

const pageChecks = createPinChecks(kraGateway);

/** The hint for what is typed; null when there is nothing to say. */
export function usePinHint(typed: string, offered: boolean, online: boolean, checks = pageChecks): Hint | null {
  const pin = normalizePin(typed);
  const checkable = offered && KRA_PIN.test(pin);
  const [shown, setShown] = useState<{ pin: string; hint: Hint | null } | null>(null);
  useEffect(() => {
    if (!checkable) return;
    const controller = new AbortController();
    const timer = setTimeout(() => {
      const kept = checks.kept(pin);
      if (kept) return setShown({ pin, hint: hintOf(kept) });
      if (!online) return setShown({ pin, hint: OFFLINE_HINT });
      setShown({ pin, hint: CHECKING_HINT });
      checks.check(pin, controller.signal).then(
        (answer) => setShown({ pin, hint: hintOf(answer) }),
        (error: unknown) => {
          if (isAbortError(error)) return;
          setShown({ pin, hint: isKraOffline(error) ? OFFLINE_HINT : null });
        },
      );
    }, TYPING_PAUSE_MS);
    return () => {
      clearTimeout(timer);
      controller.abort();
    };
  }, [pin, checkable, online, checks]);
  return checkable && shown?.pin === pin ? shown.hint : null;
}

const TONES: Readonly<Record<HintTone, string>> = {
  muted: "text-muted-foreground",
  ok: "text-emerald-700 dark:text-emerald-400",
  warning: "text-amber-700 dark:text-amber-400",
};

/** Under a PIN field, when the gateway offers PIN checks. */
export function PinHint({ pin, id, className }: { pin: string; id?: string; className?: string }) {
  const status = useKraStatus();
  const online = useOnline();
  const offered = kraOffers(status, "pin");
  const hint = usePinHint(pin, offered, online);
  if (!offered) return null;
  return (
    // A span, so the hint can also stand inside a field's description.
    <span id={id} role="status" aria-live="polite" data-slot="pin-hint" data-tone={hint?.tone} className={cn("block min-h-5 text-sm", hint && TONES[hint.tone], className)}>
      {hint?.text}
    </span>
  );
}
