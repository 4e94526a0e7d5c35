// "Stock": whether a sale may take stock below nothing; saved as soon as it flips.
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useState } from "react";
import { businessProfileQuery } from "@/books";
import { db } from "@/engine/client";
import { Card, CardContent, CardHeader, CardTitle, OfflineReason, Switch, useWriteGate } from "@/kit";
import { reportError } from "@/notify/notify";
import type { ProfileRecord } from "./business-rules";

const STOCK_METHODS = ["setBusinessProfile"] as const;

/** The line under the switch tells what its position does now, never the other one. */
export function negativeStockHint(allowed: boolean): string {
  return allowed ? "On: overselling goes ahead without asking." : "Off: overselling asks first.";
}

export function StockCard() {
  const profile = useQuery(businessProfileQuery);
  const client = useQueryClient();
  const gate = useWriteGate(STOCK_METHODS);
  const [saving, setSaving] = useState(false);
  if (!profile.data || gate === "hidden") return null;
  const allowed = (profile.data as ProfileRecord).allowNegativeStock === true;
  const flip = async (next: boolean) => {
    setSaving(true);
    try {
      await db.setBusinessProfile!({ allowNegativeStock: next });
      await client.invalidateQueries({ queryKey: businessProfileQuery.queryKey });
    } catch (error) {
      reportError(error, { source: "operation", operation: "save" });
    } finally {
      setSaving(false);
    }
  };
  return (
    <Card data-slot="stock-setting">
      <CardHeader>
        <CardTitle>Stock</CardTitle>
      </CardHeader>
      <CardContent className="flex items-center justify-between gap-4">
        <div className="flex flex-col">
          <span id="negative-stock-label" className="text-sm font-medium">
            Allow negative stock
          </span>
          <span className="text-sm text-muted-foreground">{negativeStockHint(allowed)}</span>
        </div>
        <OfflineReason gate={gate}>
          <Switch
            aria-labelledby="negative-stock-label"
            checked={allowed}
            disabled={saving || gate !== "ready"}
            onCheckedChange={(next) => void flip(next)}
          />
        </OfflineReason>
      </CardContent>
    </Card>
  );
}
