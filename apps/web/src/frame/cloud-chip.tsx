// The header's cloud chip: whether the cloud book answers right now, and who
// changed it last. The event stream's state is the cloud host's; the browser's
// network flag comes first, since without it nothing can be reached.
import { useSyncExternalStore } from "react";
import { useOnline } from "@/kit/overlays/gate";
import { CloudStatusChip, type CloudConnection } from "@/kit/ui/cloud-status-chip";
import { cloudConnection, subscribeCloudConnection } from "@/engine/hosts/cloud-book";
import { useBookClock } from "@/page/book-today";

function authorOf(actor: unknown): string {
  if (typeof actor === "string" && actor !== "") return actor;
  if (actor && typeof actor === "object") {
    for (const key of ["name", "email", "id"]) {
      const value = (actor as Record<string, unknown>)[key];
      if (typeof value === "string" && value !== "") return value;
    }
  }
  return "someone";
}

export function CloudChip() {
  const online = useOnline();
  const state = useSyncExternalStore(subscribeCloudConnection, cloudConnection, cloudConnection);
  const clock = useBookClock();
  const connection: CloudConnection = !online ? "offline" : state.connected === false ? "unreachable" : "online";
  const lastChange = state.lastChange
    ? { author: authorOf(state.lastChange.actor), at: clock.moment(new Date(state.lastChange.at).toISOString()) }
    : null;
  return <CloudStatusChip connection={connection} lastChange={lastChange} />;
}
