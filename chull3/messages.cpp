// CHULL3's failure lines: fixed text with numbers right-aligned in fields
// of fixed width, a number too wide for its field written as asterisks.
#include "chull3_engine.h"

#include <cstdio>
#include <cstdlib>

namespace chull3_internal {

// Writes v right-aligned in w columns, or w asterisks when it needs more.
void PutField(int v, int w) {
  char digits[16];
  int n = std::snprintf(digits, sizeof digits, "%d", v);
  if (n > w) {
    for (int k = 0; k < w; ++k) std::fputc('*', stderr);
  } else {
    std::fprintf(stderr, "%*d", w, v);
  }
}

[[noreturn]] void Quit() {
  std::fflush(stderr);
  std::exit(1);
}

[[noreturn]] void FailLine(const char* line) {
  std::fprintf(stderr, "%s\n", line);
  Quit();
}

// Two lines, the second a text followed by one or more numbers in fields.
[[noreturn]] void FailNumbers(const char* line1, const char* text, int width,
                              const int* values, int count) {
  std::fprintf(stderr, "%s\n%s", line1, text);
  for (int k = 0; k < count; ++k) PutField(values[k], width);
  std::fputc('\n', stderr);
  Quit();
}

[[noreturn]] void FailSizes(const char* line1, int na, int nb) {
  std::fprintf(stderr, "%s\n  LONGA: ", line1);
  PutField(na, 3);
  std::fputs(" words,    LONGB: ", stderr);
  PutField(nb, 3);
  std::fputs(" words\n", stderr);
  Quit();
}

}  // namespace chull3_internal
