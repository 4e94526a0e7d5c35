/*
 * Forwards seeding to one process-wide function pointer, and reports success while that pointer is
 * still null.
 */
#include "db/hr_links/leave_services.hpp"

namespace tavoro::db {
namespace {

LeaveTypeSeeder g_seeder = nullptr;

}  // namespace

void install_leave_type_seeder(LeaveTypeSeeder seeder) {
  g_seeder = seeder;
}

core::Status seed_leave_types(BooksContext& ctx) {
  if (g_seeder == nullptr) return {};
  return g_seeder(ctx);
}

}  // namespace tavoro::db
