// The module's own malloc. wasi-libc's general-purpose allocator is a third
// of the module; the page holds a few strings at a time, so blocks in
// power-of-two classes, each class with its list of freed blocks, do.
// Memory grows and is reused, never given back. Not thread-safe (nor is
// anything else in the module).
#include "heap.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" unsigned char __heap_base;

namespace {

// The header keeps the block's class and the 16-byte alignment malloc owes.
constexpr std::size_t kHeader = 16;
constexpr unsigned kSmallestClass = 5;  // 32-byte blocks
constexpr unsigned kLargestClass = 31;
constexpr std::size_t kPage = 65536;

struct FreeBlock {
  FreeBlock* next;
};

FreeBlock* freeLists[kLargestClass + 1];
std::uintptr_t top;  // the next block not yet carved
std::uintptr_t end;  // the end of the memory so far

unsigned ClassFor(std::size_t size) {
  unsigned k = kSmallestClass;
  while (k <= kLargestClass && (std::size_t{1} << k) - kHeader < size) ++k;
  return k;
}

// Grows the memory, if it must, so that `bytes` can be carved without
// growing it again; false when it cannot grow that far (then it is as it was).
bool Room(std::uint64_t bytes) {
  if (top == 0) {
    top = (reinterpret_cast<std::uintptr_t>(&__heap_base) + kHeader - 1) & ~(kHeader - 1);
    end = __builtin_wasm_memory_size(0) * kPage;
  }
  if (end - top >= bytes) return true;
  const std::uint64_t pages = (bytes - (end - top) + kPage - 1) / kPage;
  // The last page of a full 4 GiB memory stays out: its end would not fit in `end`.
  if (pages > (SIZE_MAX - end) / kPage) return false;
  if (__builtin_wasm_memory_grow(0, static_cast<std::size_t>(pages)) == SIZE_MAX) return false;
  end += pages * kPage;
  return true;
}

unsigned char* Carve(std::size_t bytes) {
  if (!Room(bytes)) return nullptr;
  auto* block = reinterpret_cast<unsigned char*>(top);
  top += bytes;
  return block;
}

unsigned ClassOf(void* pointer) {
  unsigned k;
  std::memcpy(&k, static_cast<unsigned char*>(pointer) - kHeader, sizeof k);
  return k;
}

}  // namespace

namespace kelpo::web {

std::uint64_t HeapBlockBytes(std::uint64_t size) {
  if (size > (std::uint64_t{1} << kLargestClass) - kHeader)
    return std::uint64_t{1} << 40;  // past any memory, and sums of it never wrap
  return std::uint64_t{1} << ClassFor(static_cast<std::size_t>(size));
}

bool HeapReserve(std::uint64_t bytes) { return Room(bytes); }

}  // namespace kelpo::web

extern "C" {

void* malloc(std::size_t size) {
  const unsigned k = ClassFor(size);
  if (k > kLargestClass) return nullptr;
  unsigned char* block;
  if (FreeBlock* reused = freeLists[k]) {
    freeLists[k] = reused->next;
    block = reinterpret_cast<unsigned char*>(reused) - kHeader;
  } else {
    block = Carve(std::size_t{1} << k);
    if (!block) return nullptr;
  }
  std::memcpy(block, &k, sizeof k);
  return block + kHeader;
}

void free(void* pointer) {
  if (!pointer) return;
  auto* block = static_cast<FreeBlock*>(pointer);
  const unsigned k = ClassOf(pointer);
  block->next = freeLists[k];
  freeLists[k] = block;
}

void* calloc(std::size_t count, std::size_t size) {
  if (size != 0 && count > SIZE_MAX / size) return nullptr;
  void* pointer = malloc(count * size);
  if (pointer) std::memset(pointer, 0, count * size);
  return pointer;
}

void* realloc(void* pointer, std::size_t size) {
  if (!pointer) return malloc(size);
  const std::size_t room = (std::size_t{1} << ClassOf(pointer)) - kHeader;
  if (size <= room) return pointer;
  void* moved = malloc(size);
  if (moved) {
    std::memcpy(moved, pointer, room);
    free(pointer);
  }
  return moved;
}

// Nothing in the module asks for more than malloc's own alignment.
void* aligned_alloc(std::size_t alignment, std::size_t size) {
  return alignment <= kHeader ? malloc(size) : nullptr;
}

int posix_memalign(void** out, std::size_t alignment, std::size_t size) {
  void* pointer = aligned_alloc(alignment, size);
  if (!pointer) return 12;  // ENOMEM
  *out = pointer;
  return 0;
}

std::size_t malloc_usable_size(void* pointer) {
  return pointer ? (std::size_t{1} << ClassOf(pointer)) - kHeader : 0;
}

// wasi-libc's own calls go by these names.
void* __libc_malloc(std::size_t size) { return malloc(size); }
void* __libc_calloc(std::size_t count, std::size_t size) { return calloc(count, size); }
void __libc_free(void* pointer) { free(pointer); }

}  // extern "C"
