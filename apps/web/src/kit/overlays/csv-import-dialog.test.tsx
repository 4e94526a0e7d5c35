// The CSV import dialog: nothing is sent before a file is chosen, the engine's refusal
// stays in the dialog with the file so it can be sent again or replaced, and only a
// saved import closes it.
import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { DbError } from "@/base/db-error";
import { setWindowWidth } from "../test/setup";
import { CsvImportDialog } from "./csv-import-dialog";

const picked = vi.hoisted(() => ({ files: [] as File[] }));
vi.mock("@/files/open", () => ({ pickFile: async () => picked.files.shift() ?? null }));

beforeEach(() => setWindowWidth(1024));

describe("CsvImportDialog", () => {
  it("keeps the refused file and its sentence, sends the next file whole and closes once it is saved", async () => {
    const user = userEvent.setup();
    const run = vi.fn<(text: string) => Promise<string>>().mockRejectedValueOnce(new DbError("Choose a supported payment method", "INVALID_INPUT")).mockResolvedValueOnce("2 suppliers imported");
    const onClose = vi.fn();
    picked.files = [new File(["a,b\r\nbad,row\r\n"], "first.csv"), new File(["a,b\r\ngood,row\r\n"], "second.csv")];
    render(<CsvImportDialog title="Import things" intro="Use the export." describe={(text) => <p>{text.split("\r\n").filter(Boolean).length} lines</p>} run={run} onClose={onClose} />);

    const send = screen.getByRole("button", { name: "Import" });
    expect(send).toBeDisabled();
    await user.click(screen.getByRole("button", { name: "Choose a CSV file" }));
    expect(await screen.findByText("first.csv")).toBeInTheDocument();
    expect(screen.getByText("2 lines")).toBeInTheDocument();

    await user.click(send);
    expect(await screen.findByText("Choose a supported payment method.")).toBeInTheDocument();
    expect(screen.getByText("Nothing was imported")).toBeInTheDocument();
    expect(run).toHaveBeenLastCalledWith("a,b\r\nbad,row\r\n");
    expect(onClose).not.toHaveBeenCalled();
    expect(screen.getByText("first.csv")).toBeInTheDocument();

    await user.click(screen.getByRole("button", { name: "Choose another file" }));
    expect(await screen.findByText("second.csv")).toBeInTheDocument();
    expect(screen.queryByText("Nothing was imported")).not.toBeInTheDocument();
    await user.click(screen.getByRole("button", { name: "Import" }));
    await vi.waitFor(() => expect(onClose).toHaveBeenCalledTimes(1));
    expect(run).toHaveBeenLastCalledWith("a,b\r\ngood,row\r\n");
  });
});
