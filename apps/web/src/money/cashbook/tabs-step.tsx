// "Which tabs?": the workbook's tabs with rows, those with the main tab's columns ticked.
import { useState } from "react";
import { Alert, AlertDescription, Badge, Card, CardContent, CardDescription, CardHeader, CardTitle, Checkbox, counted } from "@/kit";
import type { TabChoice } from "./tabs";
import { StepButtons } from "./step-buttons";
import { DIFFERENT_COLUMNS, DIFFERENT_FILE, PICK_A_TAB, SAME_COLUMNS, TABS_NOTE, TABS_TITLE } from "./texts";

export function TabsStep({ choices, chosen, onChosen, onBack }: { choices: readonly TabChoice[]; chosen: readonly number[]; onChosen: (tabs: number[]) => void; onBack: () => void }) {
  const [picked, setPicked] = useState<number[]>([...chosen]);
  const [error, setError] = useState<string | null>(null);
  const toggle = (index: number, on: boolean) => {
    setError(null);
    setPicked((current) => (on ? [...current, index].sort((a, b) => a - b) : current.filter((each) => each !== index)));
  };
  return (
    <Card>
      <CardHeader>
        <CardTitle>{TABS_TITLE}</CardTitle>
        <CardDescription>{TABS_NOTE}</CardDescription>
      </CardHeader>
      <CardContent className="flex flex-col gap-3">
        {error && (
          <Alert variant="destructive">
            <AlertDescription>{error}</AlertDescription>
          </Alert>
        )}
        <ul className="flex flex-col gap-2">
          {choices.map((choice) => (
            <li key={choice.index} className="flex items-center gap-3 rounded-md border p-3" data-slot="sheet-tab">
              <Checkbox id={`sheet-tab-${choice.index}`} checked={picked.includes(choice.index)} onCheckedChange={(on) => toggle(choice.index, on)} />
              <label htmlFor={`sheet-tab-${choice.index}`} className="flex-1 font-medium">
                {choice.name}
              </label>
              <span className="text-sm text-muted-foreground">{counted(choice.rows, "row", "rows")}</span>
              <Badge variant={choice.sameColumns ? "success" : "secondary"}>{choice.sameColumns ? SAME_COLUMNS : DIFFERENT_COLUMNS}</Badge>
            </li>
          ))}
        </ul>
        <StepButtons onContinue={() => (picked.length === 0 ? setError(PICK_A_TAB) : onChosen(picked))} onBack={onBack} backLabel={DIFFERENT_FILE} />
      </CardContent>
    </Card>
  );
}
