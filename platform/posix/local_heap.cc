// LocalAlloc and friends over the C heap. Each block starts with a header
// that keeps its requested size, which LMEM_ZEROINIT needs to know where the
// grown part of a block begins, and a tag that lets LocalFree and
// LocalReAlloc refuse pointers that did not come from LocalAlloc.
#include <stdint.h>
#include <string.h>

#include "platform/posix/os_table.h"
#include "platform/posix/win32_api.h"

namespace platform {
namespace {

constexpr uint64_t kBlockTag = 0x6b636f6c426c634cULL;

struct alignas(16) BlockHeader {
  uint64_t tag;
  size_t size;
};

BlockHeader* HeaderOf(HLOCAL block) { return static_cast<BlockHeader*>(block) - 1; }

HLOCAL PayloadOf(BlockHeader* header) { return header + 1; }

bool TotalSize(SIZE_T bytes, size_t* total) {
  return !__builtin_add_overflow(bytes, sizeof(BlockHeader), total);
}

// The header of a block handed out by LocalAlloc, or null.
BlockHeader* ValidHeader(HLOCAL block) {
  BlockHeader* header = HeaderOf(block);
  return header->tag == kBlockTag ? header : nullptr;
}

void ZeroFill(BlockHeader* header, size_t from, size_t to) {
  if (to > from) memset(static_cast<char*>(PayloadOf(header)) + from, 0, to - from);
}

}  // namespace
}  // namespace platform

using platform::BlockHeader;

// Only fixed blocks: the library never asks for movable handles.
HLOCAL WINAPI LocalAlloc(UINT flags, SIZE_T bytes) {
  if ((flags & ~LMEM_ZEROINIT) != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  size_t total;
  BlockHeader* header = nullptr;
  if (platform::TotalSize(bytes, &total)) {
    header = static_cast<BlockHeader*>((flags & LMEM_ZEROINIT) != 0 ? platform::os.calloc(1, total)
                                                                    : platform::os.malloc(total));
  }
  if (header == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  header->tag = platform::kBlockTag;
  header->size = bytes;
  return platform::PayloadOf(header);
}

// A fixed block keeps its address unless LMEM_MOVEABLE allows a move; in
// place it can shrink, and grow only into the slack of its heap block.
HLOCAL WINAPI LocalReAlloc(HLOCAL block, SIZE_T bytes, UINT flags) {
  if ((flags & ~(LMEM_ZEROINIT | LMEM_MOVEABLE)) != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  BlockHeader* header = block == nullptr ? nullptr : platform::ValidHeader(block);
  if (header == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  size_t total;
  if (!platform::TotalSize(bytes, &total)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  size_t old_size = header->size;
  if (total > platform::os.malloc_usable_size(header)) {
    void* moved = (flags & LMEM_MOVEABLE) != 0 ? platform::os.realloc(header, total) : nullptr;
    if (moved == nullptr) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    header = static_cast<BlockHeader*>(moved);
  }
  if ((flags & LMEM_ZEROINIT) != 0) platform::ZeroFill(header, old_size, bytes);
  header->size = bytes;
  return platform::PayloadOf(header);
}

HLOCAL WINAPI LocalFree(HLOCAL block) {
  if (block == nullptr) return nullptr;
  BlockHeader* header = platform::ValidHeader(block);
  if (header == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return block;
  }
  header->tag = 0;
  platform::os.free(header);
  return nullptr;
}
