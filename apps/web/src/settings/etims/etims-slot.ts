// Plugs the eTIMS outbox runner into its slot of the open book's runners. Only the
// desktop holds the local agent; elsewhere the slot stays empty.
import { startEtimsOutbox } from "@/etims/etims-services";
import { isDesktopHost } from "@/host/desktop";
import { registerRunner } from "@/page/runners";

export function installEtimsServices(): void {
  registerRunner("etimsOutbox", () => {
    if (isDesktopHost()) startEtimsOutbox();
  });
}
