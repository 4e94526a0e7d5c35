// Until this page lands, its route opens the close parts from the books' stand-in.
export { BusinessSettingsStandIn as BusinessPage } from "@/books/stand-ins";
