// What device sharing plugs into the page at start: the sync runner's slot,
// started a little after the frame is shown. The runner itself reads whether
// the books share (`syncInfo`) and loads when first used.
import { registerRunner } from "@/page/runners";

const loadRuntime = () => import("./sync-runtime");

function startRunner(): () => void {
  let stopped = false;
  void loadRuntime().then((runtime) => {
    if (!stopped) void runtime.startSync().catch(() => undefined);
  });
  return () => {
    stopped = true;
    void loadRuntime().then((runtime) => runtime.stopSync());
  };
}

export function installSyncServices(): void {
  registerRunner("deviceSync", startRunner);
}
