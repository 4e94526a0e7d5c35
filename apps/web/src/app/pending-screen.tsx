// The screen shown while the interface opens the books: the brand tile, a spinner
// and "Opening your books…", marked not ready.
import { BrandTile, Spinner } from "@/page/brand";

export function PendingScreen() {
  return (
    <div
      role="status"
      aria-busy="true"
      data-ready="false"
      className="flex min-h-screen flex-col items-center justify-center gap-4 text-sm text-stone-700 dark:text-stone-200"
    >
      <BrandTile />
      <Spinner />
      <p>Opening your books…</p>
    </div>
  );
}
