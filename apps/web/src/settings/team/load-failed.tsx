// A part of the team page the cloud did not answer for: its reason, and a retry
// that reads that part again without leaving the tab.
import { Button } from "@/kit/ui/button";
import { cloudMessage } from "./team-rules";

export function LoadFailed({ error, onRetry }: { error: unknown; onRetry: () => void }) {
  return (
    <div className="flex items-center gap-3 text-sm">
      <span>{cloudMessage(error)}</span>
      <Button size="sm" variant="outline" onClick={onRetry}>
        Try again
      </Button>
    </div>
  );
}
