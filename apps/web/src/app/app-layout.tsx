// The application frame around every routed screen of an open business.
export { AppLayout } from "@/frame/app-frame";
