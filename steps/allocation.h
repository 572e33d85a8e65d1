// Allocation of the programs' arrays: a size that cannot be represented
// counts as a failed allocation, and a failure is fatal with the message of
// what was being allocated.
#pragma once

#include <cstddef>

constexpr const char *kAllocationError = "memory allocation error.";

// a x b, or SIZE_MAX when that cannot be represented: no allocation of that
// many bytes succeeds, so a count built from it fails like any other.
size_t SizeProduct(size_t a, size_t b);

// count x size bytes from malloc, or Error(message).
void *Allocate(size_t count, size_t size, const char *message = kAllocationError);

// p grown or shrunk to count x size bytes by realloc, or Error(message).
void *Reallocate(void *p, size_t count, size_t size, const char *message = kAllocationError);

template <typename T>
T *AllocateArray(size_t count, const char *message = kAllocationError) {
  return static_cast<T *>(Allocate(count, sizeof(T), message));
}

template <typename T>
T *ResizeArray(T *p, size_t count, const char *message = kAllocationError) {
  return static_cast<T *>(Reallocate(p, count, sizeof(T), message));
}
