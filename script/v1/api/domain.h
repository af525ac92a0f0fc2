// Domains, the named groups through which a compile of the first script
// language creates built-ins by name, and the factory registries over the
// APIStore.
//
//   Domain                              CreateAPI(name): a new built-in of
//                                       that name, empty when none.
//   ConreateDomain<SystemDomainTag>     the one domain ("System"): built-ins
//                                       by their factories in the APIStore.
//   AutoRegistFatory<Product, Tag, Key> stateless registry of one kind of
//                                       product (Domain or API) by name, over
//                                       the one APIStore.
//   AutoRegist<Product, Tag, Concrete>  a registration object: registers
//                                       Concrete's factory under a name the
//                                       first time one is made, once per
//                                       process however many are made.
//
// A compile asks AutoRegistFatory<Domain, DomainFactoryTag>::Create for the
// domain by the name written (or "System"), then the domain for each
// built-in, and calls InitAPI, SetName and SetDomain on it. Each compile gets
// objects of its own. Any thread.
#pragma once

#include <memory>
#include <string>
#include <type_traits>

#include "qor_script_export.h"
#include "script/v1/api/api.h"
#include "script/v1/api/api_store.h"

namespace qor_script_v1 {

class QOR_SCRIPT_API Domain {
 public:
  virtual ~Domain();
  virtual std::shared_ptr<API> CreateAPI(const std::u16string& name) const = 0;
};

struct SystemDomainTag {};
struct DomainFactoryTag {};

template <class Tag>
class ConreateDomain;

template <>
class QOR_SCRIPT_API ConreateDomain<SystemDomainTag> : public Domain {
 public:
  struct APIFactoryUnderDomainTag {};
  // A built-in registered under name (any case), not yet initialised; empty
  // for a name without one, a domain's name included.
  std::shared_ptr<API> CreateAPI(const std::u16string& name) const override;
};

using SystemDomain = ConreateDomain<SystemDomainTag>;

template <class Product, class Tag, class Key = std::u16string>
class AutoRegistFatory {
 public:
  using Factory = Product* (*)();
  static constexpr FactoryKind kKind =
      std::is_same_v<Product, Domain> ? FactoryKind::kDomain : FactoryKind::kAPI;

  // False when the name was taken (the first factory stays).
  static bool Regist(const Key& name, Factory factory) {
    return Regist(*APIStore::GetInstance(), name, factory);
  }
  static bool Regist(APIStore& store, const Key& name, Factory factory) {
    return store.Registe(name, reinterpret_cast<void*>(factory), kKind);
  }
  // A new product made by the factory under name, or null.
  static std::unique_ptr<Product> Create(const Key& name) {
    void* factory = APIStore::GetInstance()->Find(name, kKind);
    return std::unique_ptr<Product>(factory ? reinterpret_cast<Factory>(factory)() : nullptr);
  }
};

using DomainFactory = AutoRegistFatory<Domain, DomainFactoryTag>;
using SystemAPIFactory = AutoRegistFatory<API, SystemDomain::APIFactoryUnderDomainTag>;

template <class Product, class Tag, class Concrete>
class AutoRegist {
 public:
  AutoRegist(APIStore& store, const char16_t* name) {
    // One flag per name for the whole process, set by the first object.
    static const bool registered = AutoRegistFatory<Product, Tag>::Regist(store, name, &Make);
    (void)registered;
  }

 private:
  static Product* Make() { return new Concrete; }
};

}  // namespace qor_script_v1
