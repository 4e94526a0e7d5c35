// The engine's warnings on a people record, each with the law it rests on, in one
// amber box: a contract's missing clause, a leave request's short balance; what can be
// done about them, when anything can, under the list.
import type { ReactNode } from "react";
import { Alert, AlertDescription, AlertTitle } from "@/kit";
import type { Warning } from "./people-types";

export function WarningList({ warnings, title, slot, children }: { warnings: readonly Warning[]; title?: ReactNode; slot?: string; children?: ReactNode }) {
  if (warnings.length === 0) return null;
  return (
    <Alert variant="warning" data-slot={slot}>
      {title && <AlertTitle>{title}</AlertTitle>}
      <AlertDescription>
        <ul className="ml-4 list-disc">
          {warnings.map((warning) => (
            <li key={warning.code}>
              {warning.text}
              {warning.law && <span className="text-muted-foreground"> ({warning.law})</span>}
            </li>
          ))}
        </ul>
        {children}
      </AlertDescription>
    </Alert>
  );
}
