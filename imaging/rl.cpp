#include <cstring>

#include "imaging.h"

namespace {

[[noreturn]] void BadList() { Error("bad range list."); }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads one number at *p.  The value is compared with max after every digit,
// so an over-long number fails as soon as it passes max and never overflows.
unsigned Number(const char *&p, unsigned max) {
  if (!IsDigit(*p)) BadList();
  unsigned long long value = 0;
  while (IsDigit(*p)) {
    value = value * 10 + static_cast<unsigned>(*p - '0');
    if (value > max) BadList();
    ++p;
  }
  return static_cast<unsigned>(value);
}

}  // namespace

void RangeList(const char *list, unsigned max, unsigned char *table) {
  memset(table, 0, static_cast<size_t>(max) + 1);
  const char *p = list;
  for (;;) {
    while (*p == ',') ++p;
    if (*p == '\0') return;
    unsigned low, high;
    if (*p == '-') {
      ++p;
      low = 0;
      high = IsDigit(*p) ? Number(p, max) : max;
    } else if (IsDigit(*p)) {
      low = Number(p, max);
      high = low;
      if (*p == '-') {
        ++p;
        high = IsDigit(*p) ? Number(p, max) : max;
        if (high < low) BadList();
      }
    } else {
      BadList();
    }
    if (*p != ',' && *p != '\0') BadList();
    memset(table + low, 1, static_cast<size_t>(high) - low + 1);
  }
}
