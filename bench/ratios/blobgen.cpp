// Writes the 1000-blob stack of blob_stack.h into a directory.
// Usage: blobgen directory
#include <cstdio>

#include "blob_stack.h"

int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: blobgen directory\n");
    return 2;
  }
  return blob_stack::Write(argv[1]) ? 0 : 1;
}
