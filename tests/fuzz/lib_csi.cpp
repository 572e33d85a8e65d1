// The slice lister, built for the fuzz targets.
#include "lib_wrap.h"
#include "csi.cpp"

namespace {
// The directory prefix is kept until the next call frees it.
void KeepDirectory() { FuzzKeep(lister::Directory); }
[[maybe_unused]] const bool registered = FuzzOnFatal(KeepDirectory);
}  // namespace
