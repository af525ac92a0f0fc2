/*
 * Creates built-ins through SystemAPIFactory; an unregistered name gives an empty pointer.
 */
#include "script/v1/api/domain.h"

namespace qor_script_v1 {

Domain::~Domain() = default;

std::shared_ptr<API> ConreateDomain<SystemDomainTag>::CreateAPI(const std::u16string& name) const {
  return std::shared_ptr<API>(SystemAPIFactory::Create(name));
}

}  // namespace qor_script_v1
