// Output files that appear only when complete, and the final check of
// standard output.
//
// A result file is written to a temporary file beside its final name and
// renamed over it only once every byte has reached the file and the file is
// closed.  A run that fails before that removes the temporary, so it leaves
// neither a half-written file nor a damaged earlier result of the same name;
// so does a run ended by any signal at its default action that ends a
// process, but SIGKILL and those of a fault in the program itself.  A new
// file is created as a plain create makes it, with the mode or ACL its
// directory gives; a temporary that replaces a file takes that file's
// owner, group, mode, access ACL and extended attributes.  Where a rename
// would change more than the bytes (a file with other hard links, or one
// whose owner, group or attributes the temporary may not take) or no new
// file may be made in the directory, the file is written in place instead,
// as a plain create-or-replace writes it.
// Where a temporary cannot be made or cannot take the likeness for any other
// reason (a full file system or quota, say), nothing is written and the
// earlier file stays.
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "imaging.h"

namespace {

// A file-size limit is an ordinary write failure, told with the message of
// the output that failed, not a silent death half way through a file.  Set
// before main: every program checks its standard output here, so this file
// is part of each of them.
const bool kFileSizeSignalIgnored = signal(SIGXFSZ, SIG_IGN) != SIG_ERR;

namespace pending {

// The one output file being written, if any: its stream, its temporary name
// (null when the stream writes the destination directly) and the name it
// takes in the end.  temporary is only set or cleared with the signals below
// held, so that their handler finds either no temporary or a whole name of
// one that exists.
FILE *stream;
char *volatile temporary;
char *destination;

// The signals that end a run and must not leave a temporary behind: every
// one that can be caught and whose default action ends the process, the
// real-time signals among them.  Left out are SIGXFSZ, ignored above, and the
// signals of a fault in the program itself (SIGSEGV, SIGBUS, SIGFPE, SIGILL,
// SIGABRT, SIGTRAP, SIGSYS), which stay with sanitizers and debuggers.
constexpr int kEnding[] = {SIGHUP,  SIGINT,  SIGQUIT,   SIGPIPE, SIGALRM,   SIGTERM, SIGUSR1,
                           SIGUSR2, SIGPOLL, SIGPROF, SIGVTALRM, SIGXCPU, SIGSTKFLT, SIGPWR};

template <typename Each>
void ForEachEndingSignal(Each each) {
  for (int sig : kEnding) each(sig);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) each(sig);
}

sigset_t EndingSignals() {
  sigset_t set;
  sigemptyset(&set);
  ForEachEndingSignal([&](int sig) { sigaddset(&set, sig); });
  return set;
}

void Hold(sigset_t *old) {
  const sigset_t set = EndingSignals();
  sigprocmask(SIG_BLOCK, &set, old);
}

void Release(const sigset_t *old) { sigprocmask(SIG_SETMASK, old, nullptr); }

// Removes the temporary and ends the run as the signal would have, with the
// same status and a core dump where the signal makes one: the handler ran
// once and was reset to the default action, and the signal raised again is
// delivered as soon as the handler returns.  Only async-signal-safe calls
// here.
void RemoveAndResignal(int sig) {
  char *name = temporary;
  if (name != nullptr) unlink(name);
  raise(sig);
}

// Only a signal at its default action is taken over.  One ignored at start
// (nohup, a background job) stays ignored; one with a handler at start was
// given it inside this process before main, since exec resets handlers, by
// a profiler's start-up code or a host's timer, and keeps it.
void CatchEndingSignals() {
  struct sigaction action;
  memset(&action, 0, sizeof action);
  action.sa_handler = RemoveAndResignal;
  action.sa_mask = EndingSignals();
  action.sa_flags = SA_RESETHAND;
  ForEachEndingSignal([&](int sig) {
    struct sigaction old;
    if (sigaction(sig, nullptr, &old) == 0 && (old.sa_flags & SA_SIGINFO) == 0 && old.sa_handler == SIG_DFL)
      sigaction(sig, &action, nullptr);
  });
}

// Clears the record; the caller holds the signals or has no temporary.
void Forget() {
  char *name = temporary;
  temporary = nullptr;
  free(name);
  free(destination);
  stream = nullptr;
  destination = nullptr;
}

// Runs at every exit, fatal ones included: a file still being written is
// no result.
void RemoveTemporary() {
  sigset_t old;
  Hold(&old);
  if (stream != nullptr && temporary != nullptr) {
    fclose(stream);
    remove(temporary);
  }
  Forget();
  Release(&old);
}

char *Copy(const char *text) {
  const size_t n = strlen(text) + 1;
  char *copy = static_cast<char *>(malloc(n));
  if (copy != nullptr) memcpy(copy, text, n);
  return copy;
}

// The text of the symbolic link name, whose lstat gave size (it may have
// grown since); null when it cannot be read.
char *LinkText(const char *name, size_t size) {
  for (size_t room = size + 1;; room *= 2) {
    char *text = static_cast<char *>(malloc(room));
    if (text == nullptr) return nullptr;
    const ssize_t n = readlink(name, text, room);
    if (n >= 0 && static_cast<size_t>(n) < room) {
      text[n] = '\0';
      return text;
    }
    free(text);
    if (n < 0) return nullptr;
  }
}

// The file that writing to path writes: path itself, or the end of the chain
// of symbolic links from it, which need not exist yet (a dangling link).  A
// chain that does not end, or cannot be followed, gives path, which opening
// then follows or refuses itself.  Null when memory runs out.
char *FinalName(const char *path) {
  char *name = Copy(path);
  for (int hop = 0; name != nullptr && hop < 40; ++hop) {
    struct stat link;
    if (lstat(name, &link) != 0 || !S_ISLNK(link.st_mode)) return name;
    char *text = LinkText(name, static_cast<size_t>(link.st_size));
    if (text == nullptr) break;
    // A relative link is relative to the directory of the link.
    const char *slash = strrchr(name, '/');
    const size_t dir = text[0] == '/' || slash == nullptr ? 0 : static_cast<size_t>(slash - name) + 1;
    const size_t n = strlen(text) + 1;
    char *next = static_cast<char *>(malloc(dir + n));
    if (next != nullptr) {
      memcpy(next, name, dir);
      memcpy(next + dir, text, n);
    }
    free(text);
    free(name);
    name = next;
  }
  free(name);
  return Copy(path);
}

// How a temporary must look to replace the destination unnoticed.
struct Likeness {
  bool replaces;  // when false, the destination is new and the temporary keeps what its creation gave it
  mode_t mode;
  uid_t uid;
  gid_t gid;
};

// kFile: a temporary that looks like the file it replaces.  kInPlace: the
// temporary may not look like it, or none may be made in that directory, so
// only writing the file itself keeps what the user had.  kFailed: no
// temporary for any other reason (no free inode or block, a used-up quota,
// an I/O error, no memory), where writing in place would truncate a complete
// result on a file system that likely cannot take the new one.
enum class Made { kFile, kInPlace, kFailed };

// What a failure to give the temporary the owner and group, or the mode, of
// the file it replaces means: only a refusal of that owner or group (EPERM,
// or EINVAL for an id the system cannot map) or of that mode says that the
// temporary may not have it.
Made OwnerFailure(int error) { return error == EPERM || error == EINVAL ? Made::kInPlace : Made::kFailed; }
Made ModeFailure(int error) { return error == EPERM ? Made::kInPlace : Made::kFailed; }

// The same for listing, reading, setting or removing an extended attribute:
// no right to it, or a file system that cannot hold it.
Made AttributeFailure(int error) {
  const bool refused = error == EPERM || error == EACCES || error == ENOTSUP || error == EOPNOTSUPP ||
                       error == E2BIG || error == ERANGE;
  return refused ? Made::kInPlace : Made::kFailed;
}

// Bytes from malloc, which the holder frees.
struct Bytes {
  char *data;
  size_t size;
};

// The answer of a query that is asked for its size first, as the calls of
// <sys/xattr.h> are; the size may grow between the two calls.  False with
// errno set when the query fails or memory runs out.
template <typename Query>
bool Ask(Query query, Bytes *out) {
  for (;;) {
    const ssize_t n = query(nullptr, 0);
    if (n < 0) return false;
    char *data = static_cast<char *>(malloc(static_cast<size_t>(n) + 1));
    if (data == nullptr) {
      errno = ENOMEM;
      return false;
    }
    const ssize_t got = n == 0 ? 0 : query(data, static_cast<size_t>(n));
    if (got >= 0) {
      *out = {data, static_cast<size_t>(got)};
      return true;
    }
    const int error = errno;
    free(data);
    errno = error;
    if (error != ERANGE) return false;
  }
}

// The names of a list of extended attributes, each ended by a NUL.  A file
// system without them has none.
template <typename Query>
bool Names(Query query, Bytes *list) {
  if (Ask(query, list)) return true;
  if (errno != ENOTSUP) return false;
  *list = {nullptr, 0};
  return true;
}

bool Listed(const Bytes &list, const char *name) {
  for (size_t at = 0; at < list.size; at += strlen(list.data + at) + 1)
    if (strcmp(list.data + at, name) == 0) return true;
  return false;
}

// Gives the temporary fd exactly the extended attributes of the file from,
// its access ACL (system.posix_acl_access) among them: what from has is set
// unless fd already has that value, and what fd got on its own (an ACL
// inherited from the directory's default ACL, say) is removed, so that
// nobody gains access by the replacement.
Made CopyAttributes(const char *from, int fd) {
  Bytes old = {nullptr, 0}, mine = {nullptr, 0};
  Made made = Made::kFile;
  if (!Names([&](char *buf, size_t size) { return listxattr(from, buf, size); }, &old) ||
      !Names([&](char *buf, size_t size) { return flistxattr(fd, buf, size); }, &mine)) {
    made = AttributeFailure(errno);
  }
  for (size_t at = 0; made == Made::kFile && at < mine.size; at += strlen(mine.data + at) + 1) {
    const char *name = mine.data + at;
    // One that is already gone needs no removal.
    if (!Listed(old, name) && fremovexattr(fd, name) != 0 && errno != ENODATA) made = AttributeFailure(errno);
  }
  for (size_t at = 0; made == Made::kFile && at < old.size; at += strlen(old.data + at) + 1) {
    const char *name = old.data + at;
    Bytes value, present;
    if (!Ask([&](char *buf, size_t size) { return getxattr(from, name, buf, size); }, &value)) {
      // One removed since the list was read is not there to keep.
      if (errno != ENODATA) made = AttributeFailure(errno);
      continue;
    }
    bool same = false;
    if (Ask([&](char *buf, size_t size) { return fgetxattr(fd, name, buf, size); }, &present)) {
      same = present.size == value.size && memcmp(present.data, value.data, value.size) == 0;
      free(present.data);
    }
    if (!same && fsetxattr(fd, name, value.data, value.size, 0) != 0) made = AttributeFailure(errno);
    free(value.data);
  }
  free(old.data);
  free(mine.data);
  return made;
}

// Gives the temporary made the owner, group, attributes and mode of the
// file it replaces.  A change of owner clears the set-id bits, and setting
// an access ACL sets the group bits from its mask, so the mode comes last.
Made TakeLikeness(int made, const char *destination, const Likeness &like) {
  struct stat st;
  if (fstat(made, &st) != 0) return Made::kFailed;
  if ((st.st_uid != like.uid || st.st_gid != like.gid) && fchown(made, like.uid, like.gid) != 0)
    return OwnerFailure(errno);
  const Made copied = CopyAttributes(destination, made);
  if (copied != Made::kFile) return copied;
  if (fchmod(made, like.mode) != 0) return ModeFailure(errno);
  return Made::kFile;
}

// Closes and removes the temporary just made.  The caller holds the ending
// signals.
void DropTemporary(int fd) {
  char *name = temporary;
  close(fd);
  remove(name);
  temporary = nullptr;
  free(name);
}

// Six letters or digits at random in place of the X's of a temporary's name,
// so that nobody can foresee the name and make it first.
void RandomLetters(char *x) {
  static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  uint64_t bits;
  if (getrandom(&bits, sizeof bits, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bits)) {
    // No entropy yet (early in a boot): the clock, the process and a count.
    static uint64_t count;
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    bits = (static_cast<uint64_t>(now.tv_sec) << 30 ^ static_cast<uint64_t>(now.tv_nsec) ^
            static_cast<uint64_t>(getpid()) << 40) +
           ++count * 0x9e3779b97f4a7c15u;
  }
  for (int i = 0; i < 6; ++i, bits /= 62) x[i] = kLetters[bits % 62];
}

// Creates the file t, whose name ends in six X's, under a fresh random name
// in their place, as mkstemp does: only a file this call made itself, never
// one that was there or that a link names, tried again while the name is
// taken.  The descriptor, or -1 with errno set.
int CreateUnique(char *t, mode_t mode) {
  char *x = t + strlen(t) - 6;
  for (long attempt = 0; attempt < TMP_MAX; ++attempt) {
    RandomLetters(x);
    const int fd = open(t, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// "<name>.XXXXXX" beside name, or "<dir>/.XXXXXX" when that is too long a
// file name.  A new file is created with mode 0666 and keeps what the kernel
// gives it, as a plain create (fopen, a shell's redirection) does: the umask
// applied, or the directory's default ACL where it has one.  One that
// replaces a file is created with mode 0600 and takes that file's likeness.
// Unless the result is kFile, the temporary is gone again.  The caller holds
// the ending signals.
Made MakeTemporary(const char *name, const Likeness &like, int *fd) {
  const size_t n = strlen(name);
  const char *slash = strrchr(name, '/');
  const size_t dir = slash == nullptr ? 0 : static_cast<size_t>(slash - name) + 1;
  for (int attempt = 0; attempt < 2; ++attempt) {
    char *t = static_cast<char *>(malloc(n + 8));
    if (t == nullptr) return Made::kFailed;
    if (attempt == 0) {
      memcpy(t, name, n);
      memcpy(t + n, ".XXXXXX", 8);
    } else {
      memcpy(t, name, dir);
      memcpy(t + dir, ".XXXXXX", 8);
    }
    const int made = CreateUnique(t, like.replaces ? 0600 : 0666);
    if (made >= 0) {
      temporary = t;
      const Made taken = like.replaces ? TakeLikeness(made, name, like) : Made::kFile;
      if (taken != Made::kFile) {
        DropTemporary(made);
        return taken;
      }
      *fd = made;
      return Made::kFile;
    }
    const int error = errno;
    free(t);
    // A directory that takes no new file may still hold a writable file of
    // that name.
    if (error == EACCES || error == EPERM) return Made::kInPlace;
    if (error != ENAMETOOLONG) return Made::kFailed;
  }
  return Made::kFailed;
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
    CatchEndingSignals();
    registered = true;
  }
  RemoveTemporary();

  // What a plain create-or-replace would write to: the file a symbolic link
  // names, with its mode, owner and group kept.
  destination = FinalName(path);
  if (destination == nullptr) return nullptr;
  struct stat st;
  Likeness like = {false, 0, 0, 0};
  bool direct = false;
  if (stat(destination, &st) == 0) {
    // Devices, pipes and the like are written in place, as they are; so is
    // a file of several names, which all show the result only that way.
    direct = !S_ISREG(st.st_mode) || st.st_nlink > 1;
    // A file the user could not open for writing is not replaced.
    if (S_ISREG(st.st_mode) && faccessat(AT_FDCWD, destination, W_OK, AT_EACCESS) != 0) {
      Forget();
      return nullptr;
    }
    like = {true, static_cast<mode_t>(st.st_mode & 07777), st.st_uid, st.st_gid};
  } else {
    struct stat link;
    // A chain of links that does not end is left to fopen to refuse.
    direct = lstat(destination, &link) == 0;
  }

  if (!direct) {
    sigset_t old;
    Hold(&old);
    int fd = -1;
    Made made = MakeTemporary(destination, like, &fd);
    if (made == Made::kFile) {
      stream = fdopen(fd, "wb");
      if (stream != nullptr) {
        Release(&old);
        return stream;
      }
      DropTemporary(fd);
      made = Made::kFailed;
    }
    Release(&old);
    // Writing in place is kept for the files only it can keep as they are
    // (see Made); any other failure leaves the earlier file untouched.
    if (made == Made::kFailed) {
      Forget();
      return nullptr;
    }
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
  sigset_t old;
  Hold(&old);
  stream = nullptr;
  if (temporary != nullptr) {
    if (ok) ok = rename(temporary, destination) == 0;
    if (!ok) remove(temporary);
  }
  Forget();
  Release(&old);
  return ok;
}
