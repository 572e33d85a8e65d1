// Fuzz target: CheckSliceImages with the naming argument '-' followed by the
// input up to its first NUL: an inline list, or, when the input is empty or
// begins with '-', a sorted listing of the directory.
#include <cstdint>
#include <cstring>
#include <string>

#include "slice_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (!StaysInSliceDirectory(data, size)) return 0;
  std::string text(reinterpret_cast<const char *>(data), size);
  CheckSlices("-" + text.substr(0, strlen(text.c_str())));
  return 0;
}
