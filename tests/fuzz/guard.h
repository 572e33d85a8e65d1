// Lets a fuzz target call library functions that end the process on bad
// input.  The fuzz build compiles the library sources with their exit,
// allocation and file calls routed here (lib_wrap.h): an exit inside a
// guarded call jumps back to the caller, and whatever the call allocated or
// opened is released, so one process can run millions of inputs.
#pragma once

#include <dirent.h>

#include <cstddef>
#include <cstdio>
#include <string>

// What a guarded call left behind.
struct Outcome {
  bool returned = false;  // the function came back; otherwise it called exit
  int status = 0;         // the exit status when it did not return
  std::string messages;   // everything it wrote to standard error
};

// Runs fn(arg) with standard error captured.  When fn returns, what it
// allocated belongs to the caller; when it exits, everything it allocated or
// opened is released, except what the library keeps (FuzzOnFatal).
Outcome FuzzCall(void (*fn)(void *), void *arg);

template <class F>
Outcome Guarded(F &&f) {
  return FuzzCall([](void *p) { (*static_cast<F *>(p))(); }, &f);
}

// Reports a finding: prints why and the captured messages, then aborts.
[[noreturn]] void FuzzFail(const char *why, const std::string &messages);

// Registers a routine that runs after every fatal end, before the call's
// allocations are released, to name with FuzzKeep the blocks the library
// still refers to in its file-local state.
bool FuzzOnFatal(void (*keep)());
void FuzzKeep(const void *block);

// A file descriptor holding exactly the given bytes, and a path that opens it.
struct MemFile {
  int fd = -1;
  char path[48] = "";
};
MemFile MakeMemFile(const char *name);
void SetMemFile(const MemFile &file, const unsigned char *data, size_t size);

// The library's calls, as the fuzz build routes them.
void *FuzzMalloc(size_t n);
void FuzzFree(void *p);
[[noreturn]] void FuzzExit(int status);
FILE *FuzzFopen(const char *path, const char *mode);
FILE *FuzzFdopen(int fd, const char *mode);
int FuzzFclose(FILE *file);
DIR *FuzzOpendir(const char *path);
int FuzzClosedir(DIR *dir);
