// The row under a step: the way on, and the way back.
import type { ReactNode } from "react";
import { Button } from "@/kit";
import { BACK, CONTINUE } from "./texts";

export function StepButtons({ onContinue, onBack, backLabel = BACK, busy = false, children }: { onContinue: () => void; onBack: () => void; backLabel?: string; busy?: boolean; children?: ReactNode }) {
  return (
    <div className="flex flex-wrap gap-2">
      <Button type="button" onClick={onContinue} disabled={busy}>
        {CONTINUE}
      </Button>
      {children}
      <Button type="button" variant="outline" onClick={onBack} disabled={busy}>
        {backLabel}
      </Button>
    </div>
  );
}
