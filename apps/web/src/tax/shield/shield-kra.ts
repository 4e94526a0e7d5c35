// What the Shield uses of the KRA gateway, as the gateway's saved status offers it:
// the invoice check and the live PIN hint.
import { useMemo } from "react";
import { isKraOffline, kraGateway, kraOffers, PinHint, useKraStatus } from "@/kra";
import type { ShieldKra } from "./evidence-dialog";

export function useShieldKra(): ShieldKra {
  const status = useKraStatus();
  const invoices = kraOffers(status, "invoice");
  const pins = kraOffers(status, "pin");
  return useMemo(
    () => ({
      ...(invoices ? { invoiceCheck: (request: { invoiceNumber: string; invoiceDate: string }) => kraGateway.invoiceCheck(request) } : {}),
      ...(pins ? { PinHint } : {}),
      isOffline: isKraOffline,
    }),
    [invoices, pins],
  );
}
