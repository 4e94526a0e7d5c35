// Until this page lands, its route shows its title.
export { PlaceholderScreen as AuditPage } from "@/app/placeholder-screen";
