// The library's fatal-error module, built for the fuzz targets.
#include "lib_wrap.h"
#include "error.cpp"
