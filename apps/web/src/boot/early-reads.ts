// The book's first reads, sent from the entry module beside the main module's load:
// the status and the module switches need only the engine client, the helpers module
// and, in the desktop host, the device identity, so they go before the main module
// has run (about a tenth of a second on a two-core machine) and the first screen
// finds them answered. The boot asks for them again and gets the same reads.
import { queryClient } from "@/engine/query-client";
import { isDesktopHost, loadDeviceIdentity } from "@/host/desktop";
import { loadHelpers } from "@/wasm/helpers";
import { startBookReads } from "./first-screen";

export async function startEarlyReads(): Promise<void> {
  // A failure here is the boot's to report, when it meets the same load.
  try {
    await Promise.all([loadHelpers(), isDesktopHost() ? loadDeviceIdentity() : undefined]);
  } catch {
    return;
  }
  // The desktop window's boot page is its home.
  const pathname = window.location.pathname === "/index.html" ? "/" : window.location.pathname;
  startBookReads(queryClient, pathname);
}
