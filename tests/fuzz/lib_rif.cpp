// The TIFF reader, built for the fuzz targets.
#include "lib_wrap.h"
#include "rif.cpp"

namespace {
// The row buffer is kept from one call to the next.
void KeepRowBuffer() { FuzzKeep(reader::rowBuffer); }
[[maybe_unused]] const bool registered = FuzzOnFatal(KeepRowBuffer);
}  // namespace
