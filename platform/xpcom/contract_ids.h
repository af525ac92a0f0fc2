// Contract ids: "@", the maker's domain, "/", the class's name and version.
// The domain is this one setting, shared by the runtime's own classes and by
// every component of the system, so that changing it moves them all.
#pragma once

// A reserved domain (RFC 2606): no real maker's.
#define QOR_MAKER_DOMAIN "qor.example"
// The contract id of `name` ("watchlistport;1") as a string literal.
#define QOR_CONTRACT_ID(name) "@" QOR_MAKER_DOMAIN "/" name

namespace xpcom {

constexpr char kMakerDomain[] = QOR_MAKER_DOMAIN;
// The runtime's variant class (platform/xpcom/variant.h).
constexpr char kVariantContractId[] = QOR_CONTRACT_ID("variant;1");

}  // namespace xpcom
