/*
 * Tests containment by walking the other collection and asking Contains about each item, stopping
 * at the first one that is missing.
 */
#include "foundation/data/collection.h"

#include "foundation/data/checks.h"
#include "foundation/data/iterator.h"

namespace rzfoundation {
namespace data {

bool IRZCollection::ContainsAll(const IRZCollection* other) const {
  CheckNotNull(other);
  for (IRZIterator* items = other->NewIterator(); items->HasNext();) {
    if (!Contains(items->Next())) return false;
  }
  return true;
}

}  // namespace data
}  // namespace rzfoundation
