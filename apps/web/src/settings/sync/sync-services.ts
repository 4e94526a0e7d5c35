// What device sharing plugs into the page at start: the sync runner's slot,
// started a little after the frame is shown, and the set-up wizard's joining
// from another device. The runner itself reads whether the books share
// (`syncInfo`); the work loads when first used.
import { setDeviceJoiner } from "@/onboarding/device-join";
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

// The wizard shows the refusal as it stands: the words are sharing's own.
async function joinFromWizard(text: string, joined: () => void): Promise<boolean> {
  const [runtime, dialog, strings] = await Promise.all([loadRuntime(), import("./join-dialog"), import("./strings")]);
  try {
    return await dialog.joinFromText(text, runtime.pageSetupDeps(), async () => {
      await runtime.startSync();
      joined();
    });
  } catch (error) {
    throw new Error(strings.failureText(error), { cause: error });
  }
}

export function installSyncServices(): void {
  registerRunner("deviceSync", startRunner);
  setDeviceJoiner(joinFromWizard);
}
