#include "guard.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <vector>

namespace {

// A guarded call may allocate this much in all, counted with the sanitizer's
// per-block overhead, before its allocations fail; the reader then reports
// its "no allocatable memory" messages as on a small machine.  Fresh memory
// is dear under the sanitizers, so the bound is far below what a real run
// may use: 32 MiB still holds every image a fuzz input can fill.
constexpr size_t kBudget = size_t{1} << 25;
constexpr size_t kOverhead = 32;

jmp_buf landing;
bool inside;
int exitStatus;

std::vector<void *> blocks;  // allocated in the current call and not yet freed
size_t spent;
std::vector<FILE *> files;
std::vector<DIR *> dirs;

std::string captured;
FILE *capture;

ssize_t CaptureWrite(void *, const char *buf, size_t n) {
  captured.append(buf, n);
  return static_cast<ssize_t>(n);
}

FILE *Capture() {
  if (capture == nullptr) {
    cookie_io_functions_t io = {};
    io.write = CaptureWrite;
    capture = fopencookie(nullptr, "w", io);
    if (capture == nullptr) abort();
    setvbuf(capture, nullptr, _IONBF, 0);
  }
  return capture;
}

std::vector<void (*)()> &Keepers() {
  static std::vector<void (*)()> keepers;
  return keepers;
}

template <class T>
bool Forget(std::vector<T> &list, const void *item) {
  for (size_t i = list.size(); i-- > 0;)
    if (list[i] == item) {
      list[i] = list.back();
      list.pop_back();
      return true;
    }
  return false;
}

void Release() {
  for (void (*keep)() : Keepers()) keep();
  for (FILE *f : files) fclose(f);
  for (DIR *d : dirs) closedir(d);
  for (void *p : blocks) free(p);
}

}  // namespace

Outcome FuzzCall(void (*fn)(void *), void *arg) {
  Outcome outcome;
  blocks.clear();
  files.clear();
  dirs.clear();
  spent = 0;
  captured.clear();
  FILE *savedStderr = stderr;
  stderr = Capture();
  inside = true;
  if (setjmp(landing) == 0) {
    fn(arg);
    outcome.returned = true;
  }
  inside = false;
  stderr = savedStderr;
  if (!outcome.returned) {
    outcome.status = exitStatus;
    Release();
  }
  blocks.clear();
  files.clear();
  dirs.clear();
  outcome.messages = captured;
  return outcome;
}

void FuzzFail(const char *why, const std::string &messages) {
  fprintf(stderr, "FINDING: %s\n--- messages of the call ---\n%s--- end ---\n", why, messages.c_str());
  abort();
}

bool FuzzOnFatal(void (*keep)()) {
  Keepers().push_back(keep);
  return true;
}

void FuzzKeep(const void *block) {
  if (block != nullptr) Forget(blocks, block);
}

MemFile MakeMemFile(const char *name) {
  MemFile file;
  file.fd = memfd_create(name, 0);
  if (file.fd < 0) abort();
  snprintf(file.path, sizeof file.path, "/proc/self/fd/%d", file.fd);
  return file;
}

void SetMemFile(const MemFile &file, const unsigned char *data, size_t size) {
  if (ftruncate(file.fd, 0) != 0) abort();
  size_t done = 0;
  while (done < size) {
    ssize_t n = pwrite(file.fd, data + done, size - done, static_cast<off_t>(done));
    if (n <= 0) abort();
    done += static_cast<size_t>(n);
  }
}

void *FuzzMalloc(size_t n) {
  if (!inside) return malloc(n);
  size_t cost = std::max(n, kOverhead) + kOverhead;
  if (n > kBudget || spent + cost > kBudget) return nullptr;
  void *p = malloc(n);
  if (p == nullptr) return nullptr;
  spent += cost;
  blocks.push_back(p);
  return p;
}

void FuzzFree(void *p) {
  if (inside && p != nullptr) Forget(blocks, p);
  free(p);
}

void FuzzExit(int status) {
  if (!inside) exit(status);
  exitStatus = status;
  longjmp(landing, 1);
}

namespace {
// Files opened inside a guarded call are closed when it ends fatally.
FILE *Track(FILE *f) {
  if (f != nullptr && inside) files.push_back(f);
  return f;
}
}  // namespace

FILE *FuzzFopen(const char *path, const char *mode) { return Track(fopen(path, mode)); }

FILE *FuzzFdopen(int fd, const char *mode) { return Track(fdopen(fd, mode)); }

int FuzzFclose(FILE *file) {
  if (inside) Forget(files, file);
  return fclose(file);
}

DIR *FuzzOpendir(const char *path) {
  DIR *d = opendir(path);
  if (d != nullptr && inside) dirs.push_back(d);
  return d;
}

int FuzzClosedir(DIR *dir) {
  if (inside) Forget(dirs, dir);
  return closedir(dir);
}
