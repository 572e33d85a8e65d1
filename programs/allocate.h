// Allocation of the programs' arrays: a size that cannot be represented
// counts as a failed allocation, and a failure is fatal with the message of
// what was being allocated.
#pragma once

#include <cstddef>
#include <cstdlib>

#include "imaging.h"

inline void *Allocate(size_t count, size_t size, const char *message = "memory allocation error.") {
  size_t bytes;
  void *p = __builtin_mul_overflow(count, size, &bytes) ? nullptr : malloc(bytes);
  if (p == nullptr) Error(message);
  return p;
}
