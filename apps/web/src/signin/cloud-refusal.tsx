// What a refused cloud-books open or call shows, chosen by its code, and the
// two-step gate: the one button that can resolve a refusal from here.
import { useState } from "react";
import { Button } from "@/kit/ui/button";
import { refusalScreen } from "./rules";
import { signOut } from "./session";
import { TwoStepSetupDialog } from "./two-step";

export function TwoStepGate({ code, onRetry }: { code: string; onRetry: () => void }) {
  const [setup, setSetup] = useState(false);
  const action = refusalScreen(code).action;
  if (!action) return null;
  if (action.kind === "setup") {
    return (
      <>
        <Button onClick={() => setSetup(true)}>{action.label}</Button>
        <TwoStepSetupDialog
          open={setup}
          onClose={(on) => {
            setSetup(false);
            if (on) onRetry();
          }}
        />
      </>
    );
  }
  return (
    <Button
      onClick={() => {
        void signOut().finally(() => window.location.assign("/signin"));
      }}
    >
      {action.label}
    </Button>
  );
}

export function CloudRefusal({ code, onRetry }: { code: string; onRetry: () => void }) {
  const screen = refusalScreen(code);
  return (
    <div className="grid gap-3 text-center">
      <h1 className="text-xl font-semibold">{screen.title}</h1>
      <p className="text-sm text-muted-foreground">{screen.body}</p>
      <div className="flex justify-center gap-2">
        {screen.action ? <TwoStepGate code={screen.code} onRetry={onRetry} /> : <Button onClick={onRetry}>Try again</Button>}
      </div>
    </div>
  );
}
