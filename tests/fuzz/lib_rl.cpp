// The range-list module, built for the fuzz targets.
#include "lib_wrap.h"
#include "rl.cpp"
