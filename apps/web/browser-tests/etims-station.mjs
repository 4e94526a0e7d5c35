// A page on a Kenyan book whose computer is set up, through the set-up form, as the
// eTIMS station of KRA's device `serial`, over a real eTIMS agent whose KRA is the
// loopback counterpart. The eTIMS host program is tavoro-etims-host or $TAVORO_ETIMS_HOST.
import { after } from "node:test";
import { EtimsHost, findEtimsHostBinary } from "../../../tools/web-harness/etims-host.mjs";
import { engineCall, harnessForFile, pageOnSetUpBook } from "./helpers.mjs";

export const STATION_PIN = "P051234567X";
export const etimsHostBinary = findEtimsHostBinary();

export async function stationPage(serial) {
  const agent = await EtimsHost.start(etimsHostBinary);
  // Registered after the harness's own, so the harness lets go of the agent before it stops.
  const harness = await harnessForFile({ etimsAgent: agent });
  after(() => agent.close());
  await agent.addKraDevice({ serial, tin: STATION_PIN });
  const { page, businessId } = await pageOnSetUpBook(harness, "/settings/etims");
  const call = (method, args = []) => engineCall(harness, businessId, method, args);
  await page.setViewportSize({ width: 1360, height: 900 });
  await call("setBusinessProfile", [{ taxId: STATION_PIN, vatRegistered: true }]);
  const form = page.locator("[data-slot=etims-setup]").getByRole("tabpanel");
  await form.getByLabel("KRA PIN").fill(STATION_PIN);
  await form.getByLabel("Branch ID").fill("00");
  await form.getByLabel("Device serial").fill(serial);
  await form.getByLabel("Name of this computer").fill("Front desk");
  await form.getByLabel("Business mobile number").fill("0712 345 678");
  await form.getByRole("button", { name: "Set up this computer" }).click();
  const confirm = page.locator("[data-slot=etims-confirm]");
  await confirm.getByText("Test Traders Ltd").waitFor({ timeout: 20_000 });
  return { agent, harness, page, call, confirm };
}
