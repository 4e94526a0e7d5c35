// Until this page lands, its route shows its title.
export { PlaceholderScreen as SecurityPage } from "@/app/placeholder-screen";
