#include "slices.h"

#include <cstdint>
#include <cstring>
#include <vector>

// Names with and without numbers, so that every order of a listing differs.
const SliceSpec kSlices[] = {
    {"s-1.tif", 3, 2, 8, false},
    {"s10.tif", 5, 4, 16, true},
    {"s9.tif", 2, 6, 1, false},
    {"t.tif", 4, 4, 4, true},
};
const int kSliceCount = sizeof kSlices / sizeof *kSlices;

const SliceSpec *FindSlice(const char *name) {
  for (const SliceSpec &s : kSlices)
    if (strcmp(s.name, name) == 0) return &s;
  return nullptr;
}

namespace {

void Put(std::string &out, uint32_t v, int bytes, bool big) {
  for (int i = 0; i < bytes; ++i) {
    int shift = big ? 8 * (bytes - 1 - i) : 8 * i;
    out.push_back(static_cast<char>(v >> shift & 0xFF));
  }
}

}  // namespace

std::string SliceFile(const SliceSpec &s) {
  const bool big = s.bigEndian;
  const uint32_t rowBytes = (static_cast<uint32_t>(s.width) * s.bits + 7) / 8;
  const uint32_t pixels = rowBytes * static_cast<uint32_t>(s.height);
  std::string out = big ? "MM" : "II";
  Put(out, 42, 2, big);
  Put(out, 8 + pixels, 4, big);  // the directory follows the samples
  out.append(pixels, '\0');
  struct Entry {
    uint16_t tag, type;
    uint32_t value;
  };
  const std::vector<Entry> entries = {
      {256, 4, static_cast<uint32_t>(s.width)}, {257, 4, static_cast<uint32_t>(s.height)},
      {258, 3, static_cast<uint32_t>(s.bits)},  {262, 3, 1},
      {273, 4, 8},                              {279, 4, pixels},
  };
  Put(out, static_cast<uint32_t>(entries.size()), 2, big);
  for (const Entry &e : entries) {
    Put(out, e.tag, 2, big);
    Put(out, e.type, 2, big);
    Put(out, 1, 4, big);
    if (e.type == 3) {
      Put(out, e.value, 2, big);
      Put(out, 0, 2, big);
    } else {
      Put(out, e.value, 4, big);
    }
  }
  Put(out, 0, 4, big);
  return out;
}
