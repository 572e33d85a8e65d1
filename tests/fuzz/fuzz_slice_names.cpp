// Fuzz target: CheckSliceImages with a name file holding the input.
#include <cstdint>
#include <string>

#include "guard.h"
#include "slice_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static MemFile names = MakeMemFile("names.txt");
  if (!StaysInSliceDirectory(data, size)) return 0;
  SetMemFile(names, data, size);
  CheckSlices(names.path);
  return 0;
}
