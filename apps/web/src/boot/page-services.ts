// Joins the page's layers once the compiled modules run: the hosts reach the
// maker's web service through the online-services fetch, and the routing layer
// learns this window's business, the others on the device and the handoff; the
// rewards part keeps referral codes and hears of the engine calls it reports; the
// sales part makes the repeating invoices that have come due; the assistant's
// bar stands over the frame; the tax part tells the home of the returns due; the
// purchases part lends the record form its receipt reader.
import type { QueryClient } from "@tanstack/react-query";
import { markWindowMoved, setBookContext } from "@/page/book-context";
import { actions } from "@/page/page-actions";
import type { BookStatus } from "@/page/status";
import { activeBusinessId, businessStore, isCloudBook } from "@/device/businesses";
import { booksFree, whenBooksFree } from "@/device/business-data";
import { askRelease, listenForRelease } from "@/device/handoff";
import { closeBooks } from "@/engine/client";
import { setWebServiceFetch } from "@/engine/hosts/web-service";
import { STATUS_KEY, answerBookReadsOffline } from "@/engine/query-client";
import { unsavedForms } from "@/kit";
import { webServiceFetch } from "@/online/web-service";
import { installAssistantServices } from "@/assistant/assistant-services";
import { installSalesServices } from "@/invoices/sales-services";
import { installReceiptServices } from "@/bills/receipt-services";
import { installBackupServices } from "@/settings/backups/backup-services";
import { installEtimsServices } from "@/settings/etims/etims-slot";
import { installRewardsServices } from "@/settings/rewards/rewards-services";
import { installSyncServices } from "@/settings/sync/sync-services";
import { installTaxServices } from "@/tax/tax-services";

export function joinPageServices(queryClient: QueryClient): void {
  setWebServiceFetch(webServiceFetch);
  if (!isCloudBook()) answerBookReadsOffline(queryClient);
  const businessId = activeBusinessId();
  setBookContext({
    isCloud: isCloudBook(),
    otherBusinesses: () =>
      businessStore
        .list()
        .filter((record) => record.id !== businessId)
        .map((record) => ({ id: record.id, name: record.name })),
    switchTo: (id) => actions.switchTo(id),
    askRelease: (options) => askRelease(businessId, options),
    booksFree: () => booksFree(businessId),
    whenBooksFree: (signal) => whenBooksFree(businessId, signal),
    listenForTakeover: () =>
      listenForRelease({
        businessId,
        isReady: () => queryClient.getQueryData<BookStatus>(STATUS_KEY)?.ready === true,
        closeBooks: () => closeBooks(),
        onReleased: markWindowMoved,
        unsavedForms,
      }),
  });
  installBackupServices();
  installRewardsServices();
  installSalesServices();
  installEtimsServices();
  installSyncServices();
  installAssistantServices();
  installTaxServices(queryClient);
  installReceiptServices();
}
