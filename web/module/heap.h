// What the module's malloc (heap.cpp) tells the exports that allocate, so
// that each can refuse a request the memory cannot hold before it starts:
// without exceptions a failed allocation inside the engine would abort the
// module, and every later call on it would fail too.
#pragma once

#include <cstdint>

namespace kelpo::web {

// The bytes that malloc(size) takes from the memory when no freed block
// serves it, a power of two; more than any memory holds (1 TiB) when no
// block can hold size.
std::uint64_t HeapBlockBytes(std::uint64_t size);

// Grows the memory now, where it must, so that blocks of `bytes` in all
// can be had without growing it again: then every allocation that adds up
// to no more succeeds, whatever blocks are free. False, and nothing
// changed, when the memory cannot grow that far.
bool HeapReserve(std::uint64_t bytes);

}  // namespace kelpo::web
