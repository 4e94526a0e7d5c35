// The numbered steps over a flow of several screens: the steps done and the one the
// user is on filled in, the current one marked for assistive technology too.
import { cn } from "../cn";

export function StepBar({ labels, at }: { labels: readonly string[]; at: number }) {
  return (
    <ol className="mb-6 flex flex-wrap gap-x-4 gap-y-1 text-sm" data-slot="step-bar" aria-label="Steps">
      {labels.map((label, index) => (
        <li key={label} aria-current={index === at ? "step" : undefined} className={cn("flex items-center gap-1.5", index === at ? "font-semibold text-foreground" : "text-muted-foreground")}>
          <span className={cn("inline-flex size-5 items-center justify-center rounded-full border text-xs", index <= at && "border-primary bg-primary text-primary-foreground")}>{index + 1}</span>
          {label}
        </li>
      ))}
    </ol>
  );
}
