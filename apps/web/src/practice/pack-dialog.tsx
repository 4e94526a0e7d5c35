// A pack client's latest figures, as the client's accountant pack carried them.
import { Button, ResponsiveDialog } from "@/kit";
import { toast } from "@/notify/notify";
import { removePack } from "@/clients/pack-store";
import { CellText } from "./parts";
import { longDay } from "@/clients/client-parts";
import { COLUMNS, buildRow } from "./rows";
import type { PackClient } from "@/clients/client-list";

export function PackDialog({ client, onClose }: { client: PackClient; onClose: () => void }) {
  const { pack } = client;
  const row = buildRow(client, { summary: pack.summary, at: Date.parse(pack.madeAt) }, undefined);
  const description = [`Figures from the pack made on ${longDay(pack.madeAt)}`, `Period ${longDay(pack.period.from)} to ${longDay(pack.period.to)}`].join(" · ");
  const remove = () => {
    removePack(pack.lineage);
    toast.success(`${pack.name} removed`);
    onClose();
  };
  return (
    <ResponsiveDialog
      open
      onOpenChange={(open) => !open && onClose()}
      title={`${pack.name}: latest pack`}
      description={description}
      footer={
        <Button variant="destructive" onClick={remove}>
          Remove from my clients
        </Button>
      }
    >
      <dl className="grid grid-cols-2 gap-x-4 gap-y-3 text-sm" data-slot="pack-cells">
        {COLUMNS.map((column) => (
          <div key={column.id} className="flex flex-col gap-0.5">
            <dt className="text-xs text-muted-foreground">{column.label}</dt>
            <dd>
              <CellText cell={row.cells![column.id]} />
            </dd>
          </div>
        ))}
      </dl>
      <p className="mt-4 text-sm text-muted-foreground">Ask the client for a newer pack to see newer figures.</p>
    </ResponsiveDialog>
  );
}
