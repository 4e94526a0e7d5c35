// What the boot waits for first, started by the entry module while the main
// module is still being read: the compiling of the core and helpers modules and,
// in the desktop host, the device identity's read from the keychain. Each used
// to wait for the main module to run first.
import { startTimed } from "@/boot/timings";
import { isDesktopHost, loadDeviceIdentity } from "@/host/desktop";
import { coreModuleUrl, helpersModuleUrl } from "@/wasm/asset-urls";
import { precompileModule } from "@/wasm/precompile";

export function startBootLoads(): void {
  // The helpers first: the engine client needs only them for the first read.
  precompileModule(helpersModuleUrl);
  precompileModule(coreModuleUrl);
  if (isDesktopHost()) startTimed("keychainMs", loadDeviceIdentity);
}
