// Included by the fuzz build before a library source: every header the
// library uses comes first, then its exit, allocation and file calls are
// routed to the guard.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "guard.h"

#define malloc(n) FuzzMalloc(n)
#define free(p) FuzzFree(p)
#define exit(s) FuzzExit(s)
#define fopen(p, m) FuzzFopen(p, m)
#define fdopen(fd, m) FuzzFdopen(fd, m)
#define fclose(f) FuzzFclose(f)
#define opendir(p) FuzzOpendir(p)
#define closedir(d) FuzzClosedir(d)
