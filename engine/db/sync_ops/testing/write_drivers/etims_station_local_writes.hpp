// The cloud book's eTIMS station, linked, configured, heard from, claiming and
// reserving a document, then unlinked. Its link and claims are the serving
// device's own tables, which no other device takes: each call is held to
// changing no synced row. The station's identity is what the host sets on the
// request once it has verified the station's session.
#pragma once

#include <string>
#include <vector>

#include "db/entry/testing/dispatch_fixture.hpp"
#include "db/sync_ops/testing/write_drivers/etims_doc_drivers.hpp"
#include "db/tax/station/station_doc.hpp"
#include "db/tax_links/tax_links.hpp"

namespace tavoro::db::test_support {

inline constexpr std::string_view kStationPin = "P051234567X";

inline EtimsStationIdentity driven_station() {
  return EtimsStationIdentity{.install_id = "inst-1",
                              .device_id = "dev-1",
                              .serial = "KRACU0100000001",
                              .tin = std::string(kStationPin),
                              .bhf_id = "00",
                              .name = "Front desk"};
}

// Requests from now on come from the station, signed in as a member who may
// link it and sign, presenting its link once it has one.
inline void as_driven_station(DrivenBook& book) {
  BooksContext& books = book.device().books();
  set_local_etims_station(books, std::nullopt);
  const core::Json link = book.must("etimsStationStatus")["link"];
  set_local_etims_station(
      books,
      LocalEtimsStation{.key = "session-1",
                        .identity = driven_station(),
                        .link_id = link.is_object() ? std::optional(link["id"].get<std::string>())
                                                    : std::nullopt});
  books.session_actor = member_actor({"settings.edit", "etims.sign", "tax.view", "tax.edit"});
}

inline std::vector<LocalWrite> etims_station_local_writes() {
  using core::Json;
  using Args = std::vector<Json>;
  constexpr std::string_view kLink =
      "The station's link is the serving device's own authority over signing, kept out of "
      "device sync.";
  constexpr std::string_view kClaims =
      "The station's claims on documents are the serving device's durable record of what it "
      "signs, kept out of device sync.";
  return {
      {"etimsStationLink", kLink,
       [](DrivenBook& book) -> Args {
         book.must("setBusinessProfile", {{{"taxId", kStationPin}}});
         as_driven_station(book);
         return {};
       }},
      {"etimsStationConfigure", kLink,
       [](DrivenBook& book) -> Args {
         as_driven_station(book);
         return {600};
       }},
      {"etimsStationHeartbeat", kLink,
       [](DrivenBook& book) -> Args {
         as_driven_station(book);
         return {};
       }},
      {"etimsStationClaim", kClaims,
       [](DrivenBook& book) -> Args {
         // Queued by the desktop's own books, then claimed by the station.
         set_local_etims_station(book.device().books(), std::nullopt);
         const Json doc = book.must("etimsEnqueue", {etims_sale(book, "2024-03-06")});
         book.keep("station doc", doc);
         as_driven_station(book);
         return {doc["id"]};
       }},
      {"etimsStationReserve", kClaims,
       [](DrivenBook& book) -> Args {
         as_driven_station(book);
         const Json read = book.must("etimsStationClaim", {book.id("station doc")});
         const auto digest = etims_doc_content_digest(read);
         EXPECT_TRUE(digest);
         return {book.id("station doc"), digest ? *digest : std::string()};
       }},
      {"etimsStationUnlink", kLink,
       [](DrivenBook& book) -> Args {
         // The owner unlinks it from the books' settings, not from the station.
         set_local_etims_station(book.device().books(), std::nullopt);
         return {};
       }},
  };
}

}  // namespace tavoro::db::test_support
