/*
 * Ends the run with exit rather than abort, so atexit handlers like RemoveTemporary still remove
 * pending output temporaries.
 */
#include <cstdio>
#include <cstdlib>

#include "imaging.h"

void Error(const char *message) {
  fprintf(stderr, "%s\n", message);
  exit(1);
}
