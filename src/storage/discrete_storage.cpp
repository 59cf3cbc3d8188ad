#include "storage/discrete_storage.h"

#include "storage/compress_int_storage.h"
#include "storage/copy_int_storage.h"

namespace storage {

ObjectRef<DiscreteStorage> DiscreteStorage::create(base::DataAllocator* allocator,
                                                   uint32_t growthShift, int32_t type) {
  if (type == 1) return ObjectRef<DiscreteStorage>(new CompressIntStorage(allocator, growthShift));
  return ObjectRef<DiscreteStorage>(new CopyIntStorage(allocator, growthShift));
}

const char* DiscreteStorage::typeName(int32_t type) {
  return type == 1 ? "Compress integers" : "Copy integers";
}

}  // namespace storage
