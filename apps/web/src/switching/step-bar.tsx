// The step bar over the bring-across screen, and the Back and Continue row under each step.
import type { ReactNode } from "react";
import { Button, cn } from "@/kit";
import { W } from "./words";

export type Step = "system" | "files" | "date" | "accounts" | "check" | "saving" | "done";
const ORDER: Step[] = ["system", "files", "date", "accounts", "check"];

export function StepBar({ step }: { step: Step }) {
  const at = step === "saving" ? ORDER.length - 1 : ORDER.indexOf(step);
  return (
    <ol className="mb-6 flex flex-wrap gap-x-4 gap-y-1 text-sm" data-slot="step-bar" aria-label="Steps">
      {W.steps.map((label, index) => (
        <li key={label} aria-current={index === at ? "step" : undefined} className={cn("flex items-center gap-1.5", index === at ? "font-semibold text-foreground" : "text-muted-foreground")}>
          <span className={cn("inline-flex size-5 items-center justify-center rounded-full border text-xs", index <= at && "border-primary bg-primary text-primary-foreground")}>{index + 1}</span>
          {label}
        </li>
      ))}
    </ol>
  );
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
