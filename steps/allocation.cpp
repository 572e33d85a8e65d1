#include "allocation.h"

#include <cstdlib>

#include "imaging.h"

void *Allocate(size_t count, size_t size, const char *message) {
  size_t bytes;
  void *p = __builtin_mul_overflow(count, size, &bytes) ? nullptr : malloc(bytes);
  if (p == nullptr) Error(message);
  return p;
}

void *Reallocate(void *p, size_t count, size_t size, const char *message) {
  size_t bytes;
  void *q = __builtin_mul_overflow(count, size, &bytes) ? nullptr : realloc(p, bytes);
  if (q == nullptr) Error(message);
  return q;
}
