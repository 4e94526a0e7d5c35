// Step one: the product the books come from, and the runs brought across before
// with their sign-off reports.
import { Button, Card, RadioGroup } from "@/kit";
import type { SwitchRunSummary } from "../switch-records";
import { StepActions } from "../step-bar";
import { type OfferedSystem, PRODUCTS, productLabel, W } from "../words";

export function SystemStep(props: {
  system: OfferedSystem | null;
  onSystem: (system: OfferedSystem) => void;
  runs: SwitchRunSummary[];
  formatDate: (date: string) => string;
  onDownload: (runId: string) => void;
  onContinue: () => void;
}) {
  const earlier = props.runs.filter((run) => run.system !== "sheet").slice(0, 5);
  return (
    <div className="grid gap-6" data-slot="switch-system">
      <Card className="gap-2 p-4">
        <h2 className="mb-1 font-semibold" id="switch-system-label">
          {W.chooseSystem}
        </h2>
        <RadioGroup
          aria-labelledby="switch-system-label"
          options={PRODUCTS.map((product) => ({ value: product.id, label: product.label }))}
          value={props.system ?? ""}
          onValueChange={(value) => props.onSystem(value as OfferedSystem)}
        />
      </Card>
      {earlier.length > 0 && (
        <Card className="gap-2 p-4" data-slot="switch-runs">
          <h2 className="mb-1 font-semibold">{W.earlierRuns}</h2>
          <ul className="grid gap-2">
            {earlier.map((run) => (
              <li key={run.id} className="flex flex-wrap items-center justify-between gap-2 text-sm">
                <span>{W.earlierRun(productLabel(run.system), props.formatDate(run.switchDate))}</span>
                <Button size="sm" variant="outline" onClick={() => props.onDownload(run.id)}>
                  {W.download}
                </Button>
              </li>
            ))}
          </ul>
        </Card>
      )}
      <StepActions>
        <Button disabled={!props.system} onClick={props.onContinue}>
          {W.continue}
        </Button>
      </StepActions>
    </div>
  );
}
