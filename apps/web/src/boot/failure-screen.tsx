// The screen of a boot that could not start: what to do about it, and a retry that
// runs the boot again.
import { BrandTile } from "@/page/brand";
import type { StartupStage } from "@/boot/startup-failure";

const ADVICE: Record<StartupStage, string> = {
  desktop: "Unlock your system keychain, then try again. Your books are still on this device.",
  engine: "Check your connection and try again. Your books are still on this device.",
};

export function StartupFailureScreen({
  stage,
  onRetry,
}: {
  stage: StartupStage;
  onRetry: () => void;
}) {
  return (
    <main
      role="alert"
      className="flex min-h-screen flex-col items-center justify-center gap-4 p-6 text-center"
    >
      <BrandTile />
      <h1 className="text-xl font-semibold">Tavoro couldn't start</h1>
      <p className="max-w-sm text-sm">{ADVICE[stage]}</p>
      <button
        type="button"
        className="rounded-md bg-stone-900 px-4 py-2 text-sm font-medium text-white dark:bg-stone-100 dark:text-stone-900"
        onClick={onRetry}
      >
        Try again
      </button>
    </main>
  );
}
