// Fuzz target: RangeList against an independent reading of the same grammar.
// The first input byte picks the bound, the rest up to a NUL is the list.
// The table has exactly bound + 1 entries, so a write past it is caught.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "guard.h"
#include "imaging.h"

namespace {

const unsigned kBounds[] = {65535, 0, 1, 9, 10, 99, 255, 65534};
constexpr size_t kBoundCount = sizeof kBounds / sizeof *kBounds;

// A number of digits only, no larger than max; false otherwise.
bool Number(const std::string &digits, unsigned max, unsigned *value) {
  if (digits.empty()) return false;
  unsigned long long v = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<unsigned>(c - '0');
    if (v > max) return false;
  }
  *value = static_cast<unsigned>(v);
  return true;
}

// The expected table, or false when the list is bad: comma-separated items
// N, N-M, N-, -M or -, empty items skipped.
bool Expected(const std::string &list, unsigned max, std::vector<unsigned char> *table) {
  table->assign(static_cast<size_t>(max) + 1, 0);
  size_t start = 0;
  while (start <= list.size()) {
    size_t comma = list.find(',', start);
    if (comma == std::string::npos) comma = list.size();
    std::string item = list.substr(start, comma - start);
    start = comma + 1;
    if (item.empty()) continue;
    size_t dash = item.find('-');
    unsigned low = 0, high = max;
    if (dash == std::string::npos) {
      if (!Number(item, max, &low)) return false;
      high = low;
    } else {
      std::string left = item.substr(0, dash), right = item.substr(dash + 1);
      if (!left.empty() && !Number(left, max, &low)) return false;
      if (!right.empty() && !Number(right, max, &high)) return false;
      if (high < low) return false;
    }
    std::fill(table->begin() + low, table->begin() + high + 1, 1);
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  const unsigned max = kBounds[data[0] % kBoundCount];
  std::string list(reinterpret_cast<const char *>(data + 1), size - 1);
  list.resize(strlen(list.c_str()));

  // One table per bound, exactly bound + 1 bytes, kept for the next input so
  // that each input does not cost fresh memory.
  static std::vector<unsigned char> tables[kBoundCount], wanted[kBoundCount];
  std::vector<unsigned char> &table = tables[data[0] % kBoundCount], &want = wanted[data[0] % kBoundCount];
  table.assign(static_cast<size_t>(max) + 1, 0xAA);
  Outcome o = Guarded([&] { RangeList(list.c_str(), max, table.data()); });
  bool good = Expected(list, max, &want);
  if (o.returned) {
    if (!good) FuzzFail("a bad list was accepted", list + "\n");
    if (!o.messages.empty()) FuzzFail("messages from a good list", o.messages);
    if (table != want) FuzzFail("wrong table", list + "\n");
  } else {
    if (good) FuzzFail("a good list was refused", o.messages);
    if (o.status != 1 || o.messages != "bad range list.\n") FuzzFail("wrong fatal end", o.messages);
  }
  return 0;
}
