/*
 * Builds the concrete integer store for a type number and gives its display name; both functions
 * test only for kCompress, so an unknown number such as 2 gets the copying store and the matching
 * name.
 */
#include "storage/discrete_storage.h"

#include "storage/compress_int_storage.h"
#include "storage/copy_int_storage.h"

namespace storage {

ObjectRef<DiscreteStorage> DiscreteStorage::create(base::DataAllocator* allocator,
                                                   uint32_t growthShift, DiscreteStorageType type) {
  if (type == DiscreteStorageType::kCompress) {
    return ObjectRef<DiscreteStorage>(new CompressIntStorage(allocator, growthShift));
  }
  return ObjectRef<DiscreteStorage>(new CopyIntStorage(allocator, growthShift));
}

const char* DiscreteStorage::typeName(DiscreteStorageType type) {
  return type == DiscreteStorageType::kCompress ? "Compress integers" : "Copy integers";
}

}  // namespace storage
