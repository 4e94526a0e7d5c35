// The cloud books' connection at a glance: online, unreachable or offline, who changed
// the books last and when, and a warning while support can see them.
import { cn } from "../cn";
import { CloudIcon } from "../icons";
import { Tooltip } from "../overlays/tooltip";

export type CloudConnection = "online" | "unreachable" | "offline";

const STATES: Record<CloudConnection, { label: string; hint: string; dot: string }> = {
  online: { label: "Online", hint: "Changes are saved to the cloud as you work.", dot: "bg-emerald-500" },
  unreachable: {
    label: "Can't reach the cloud",
    hint: "The cloud books are not answering. Your changes wait here until they can be saved.",
    dot: "bg-amber-500",
  },
  offline: { label: "Offline", hint: "Connect to the internet to save changes to the cloud.", dot: "bg-muted-foreground" },
};

export interface CloudStatusChipProps {
  connection: CloudConnection;
  lastChange?: { author: string; at: string } | null;
  supportAccess?: boolean;
  className?: string;
}

export function CloudStatusChip({ connection, lastChange, supportAccess = false, className }: CloudStatusChipProps) {
  const state = STATES[connection];
  const hint = [state.hint, lastChange ? `Last change by ${lastChange.author}, ${lastChange.at}.` : ""].filter(Boolean).join(" ");
  return (
    <div data-slot="cloud-status-chip" className={cn("inline-flex items-center gap-2", className)}>
      <Tooltip content={hint}>
        <span tabIndex={0} className="inline-flex items-center gap-1.5 rounded-full border px-2.5 py-0.5 text-xs">
          <CloudIcon className="size-3.5" />
          <span aria-hidden="true" className={cn("size-1.5 rounded-full", state.dot)} />
          {state.label}
        </span>
      </Tooltip>
      {supportAccess && (
        <span role="status" className="rounded-full bg-amber-100 px-2.5 py-0.5 text-xs font-medium text-amber-900">
          Support can see these books
        </span>
      )}
    </div>
  );
}
