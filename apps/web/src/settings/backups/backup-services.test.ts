import { bookContext } from "@/page/book-context";
import { entryPoint } from "@/page/entry-points";
import { restoreOpener } from "@/onboarding/restore-link";
import { installBackupServices } from "./backup-services";

const launched = vi.fn();
vi.mock("./restore-launcher", () => ({ launchRestore: () => launched() }));
vi.mock("./backup-actions", () => ({ runBackup: vi.fn(async () => "saved"), startCloudCopies: vi.fn(() => () => {}), cloudCopiesImported: vi.fn() }));

describe("what the backups part plugs in at start", () => {
  it("offers Back up now and the restore dialog to the wizard and the damaged-books screen", async () => {
    expect(entryPoint("backupNow")).toBeUndefined();
    expect(restoreOpener()).toBeNull();
    installBackupServices();
    expect(entryPoint("backupNow")).toBeTypeOf("function");
    expect(bookContext().openRestore).toBeTypeOf("function");
    bookContext().openRestore?.();
    await vi.waitFor(() => expect(launched).toHaveBeenCalledTimes(1));
    restoreOpener()?.();
    await vi.waitFor(() => expect(launched).toHaveBeenCalledTimes(2));
  });
});
