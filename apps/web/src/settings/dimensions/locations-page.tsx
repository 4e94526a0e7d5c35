// Until this page lands, its route shows its title.
export { PlaceholderScreen as LocationsPage } from "@/app/placeholder-screen";
