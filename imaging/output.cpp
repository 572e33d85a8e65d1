// Output files that appear only when complete, and the final check of
// standard output.
//
// A result file is written to a temporary file beside its final name and
// renamed over it only once every byte has reached the file and the file is
// closed.  A run that fails before that removes the temporary, so it leaves
// neither a half-written file nor a damaged earlier result of the same name.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "imaging.h"

namespace {
namespace pending {

// The one output file being written, if any: its stream, its temporary name
// (null when the stream writes the destination directly) and the name it
// takes in the end.
FILE *stream;
char *temporary;
char *destination;

void Forget() {
  free(temporary);
  free(destination);
  stream = nullptr;
  temporary = destination = nullptr;
}

// Runs at every exit, fatal ones included: a file still being written is
// no result.
void RemoveTemporary() {
  if (stream != nullptr && temporary != nullptr) {
    fclose(stream);
    remove(temporary);
  }
  Forget();
}

char *Copy(const char *text) {
  size_t n = strlen(text) + 1;
  char *copy = static_cast<char *>(malloc(n));
  if (copy != nullptr) memcpy(copy, text, n);
  return copy;
}

// "<name>.XXXXXX" beside name, or "<dir>/.XXXXXX" when that is too long a
// file name; the file is created with mode 0600 and given mode next.
int MakeTemporary(const char *name, mode_t mode, char **made) {
  const size_t n = strlen(name);
  const char *slash = strrchr(name, '/');
  const size_t dir = slash == nullptr ? 0 : static_cast<size_t>(slash - name) + 1;
  for (int attempt = 0; attempt < 2; ++attempt) {
    char *t = static_cast<char *>(malloc(n + 8));
    if (t == nullptr) return -1;
    if (attempt == 0) {
      memcpy(t, name, n);
      memcpy(t + n, ".XXXXXX", 8);
    } else {
      memcpy(t, name, dir);
      memcpy(t + dir, ".XXXXXX", 8);
    }
    int fd = mkstemp(t);
    if (fd >= 0) {
      if (fchmod(fd, mode) != 0) {
        close(fd);
        remove(t);
        free(t);
        return -1;
      }
      *made = t;
      return fd;
    }
    free(t);
    if (errno != ENAMETOOLONG) return -1;
  }
  return -1;
}

}  // namespace pending
}  // namespace

int FinishOutput() {
  if (fflush(stdout) != 0 || ferror(stdout) != 0) Error("standard output not written.");
  return 0;
}

FILE *OpenOutputFile(const char *path) {
  using namespace pending;
  static bool registered = false;
  if (!registered) {
    atexit(RemoveTemporary);
    registered = true;
  }
  RemoveTemporary();

  // What a plain create-or-replace would write to: the file a symbolic link
  // names, with its mode kept; a new file gets the mode fopen would give.
  struct stat st;
  char *target = nullptr;
  mode_t mode;
  bool direct = false;
  if (stat(path, &st) == 0) {
    // Devices, pipes and the like are written in place, as they are.
    direct = !S_ISREG(st.st_mode);
    mode = st.st_mode & 07777;
    struct stat link;
    if (!direct && lstat(path, &link) == 0 && S_ISLNK(link.st_mode)) {
      target = realpath(path, nullptr);
      direct = target == nullptr;
    }
  } else {
    // A dangling link is followed by fopen; leave that case to it.
    struct stat link;
    direct = lstat(path, &link) == 0;
    mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  destination = target != nullptr ? target : Copy(path);
  if (destination == nullptr) return nullptr;

  if (!direct) {
    int fd = MakeTemporary(destination, mode, &temporary);
    if (fd >= 0) {
      stream = fdopen(fd, "wb");
      if (stream != nullptr) return stream;
      close(fd);
      remove(temporary);
    }
    // A directory that takes no new file may still hold a writable file of
    // that name: write it in place, as before.
    free(temporary);
    temporary = nullptr;
  }
  stream = fopen(destination, "wb");
  if (stream == nullptr) Forget();
  return stream;
}

bool CommitOutputFile(FILE *file) {
  using namespace pending;
  bool ok = fflush(file) == 0 && ferror(file) == 0;
  ok = fclose(file) == 0 && ok;
  if (file != stream) return ok;
  stream = nullptr;
  if (temporary != nullptr) {
    if (ok) ok = rename(temporary, destination) == 0;
    if (!ok) remove(temporary);
  }
  Forget();
  return ok;
}
