/*
 * Products are overflow-checked; an overflowed one counts like a failed malloc or realloc, and
 * failure calls Error.
 */
#include "allocation.h"

#include <cstdint>
#include <cstdlib>

#include "imaging.h"

size_t SizeProduct(size_t a, size_t b) {
  size_t p;
  // E.g. 2^62 times 8 on a 64-bit size_t overflows, giving SIZE_MAX.
  return __builtin_mul_overflow(a, b, &p) ? SIZE_MAX : p;
}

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
