// The step bar over the bring-across screen, and the Back and Continue row under each step.
import type { ReactNode } from "react";
import { Button, StepBar as KitStepBar } from "@/kit";
import { W } from "./words";

export type Step = "system" | "files" | "date" | "accounts" | "check" | "saving" | "done";
const ORDER: Step[] = ["system", "files", "date", "accounts", "check"];

export function StepBar({ step }: { step: Step }) {
  return <KitStepBar labels={W.steps} at={step === "saving" ? ORDER.length - 1 : ORDER.indexOf(step)} />;
}

export function StepActions({ onBack, children }: { onBack?: () => void; children?: ReactNode }) {
  return (
    <div className="mt-6 flex flex-wrap items-center justify-between gap-3">
      {onBack ? (
        <Button variant="outline" onClick={onBack}>
          {W.back}
        </Button>
      ) : (
        <span />
      )}
      <div className="flex flex-wrap gap-2">{children}</div>
    </div>
  );
}
