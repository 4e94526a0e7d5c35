// Until this page lands, its route shows its title.
export { PlaceholderScreen as DimensionsPage } from "@/app/placeholder-screen";
