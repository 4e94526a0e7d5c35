// The restore dialog where no settings page is open: the set-up wizard's "Restore a
// backup" and the screen of books that cannot be opened. It mounts over whatever
// shows, and the page starts again on the restored books.
import { StrictMode, useState } from "react";
import { createRoot } from "react-dom/client";
import { QueryClientProvider } from "@tanstack/react-query";
import { queryClient } from "@/engine/query-client";
import { RestoreDialog } from "./restore-dialog";

function Launched({ onClosed }: { onClosed: () => void }) {
  const [open, setOpen] = useState(true);
  return (
    <RestoreDialog
      open={open}
      onOpenChange={(next) => {
        setOpen(next);
        if (!next) onClosed();
      }}
      onRestored={() => {
        queryClient.clear();
        window.location.replace("/");
      }}
    />
  );
}

let mounted = false;

/** Opens the dialog to restore a backup into this business's (new or unopenable) books. */
export function launchRestore(): void {
  if (mounted) return;
  mounted = true;
  const host = document.createElement("div");
  document.body.append(host);
  const root = createRoot(host);
  const closed = () => {
    // After the dialog's closing has rendered.
    setTimeout(() => {
      root.unmount();
      host.remove();
      mounted = false;
    }, 0);
  };
  root.render(
    <StrictMode>
      <QueryClientProvider client={queryClient}>
        <Launched onClosed={closed} />
      </QueryClientProvider>
    </StrictMode>,
  );
}
