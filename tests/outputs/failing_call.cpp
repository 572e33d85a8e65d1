// A library preloaded into a program under test that makes one call fail
// with a chosen error, as a file system in trouble would: FAIL_CALL names the
// call, FAIL_ERRNO gives the error number.  Every other call, and every call
// without FAIL_CALL set, goes to the C library unchanged.
#include <dlfcn.h>
#include <sys/types.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// Whether call is the one to fail; sets errno when it is.
bool Fails(const char *call) {
  const char *name = getenv("FAIL_CALL");
  if (name == nullptr || strcmp(name, call) != 0) return false;
  const char *error = getenv("FAIL_ERRNO");
  errno = error != nullptr ? atoi(error) : EIO;
  return true;
}

// The C library's own function of that name.
template <typename Function>
Function Next(const char *name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int fchown(int fd, uid_t owner, gid_t group) noexcept {
  if (Fails("fchown")) return -1;
  static const auto next = Next<int (*)(int, uid_t, gid_t)>("fchown");
  return next(fd, owner, group);
}

extern "C" int fremovexattr(int fd, const char *name) noexcept {
  if (Fails("fremovexattr")) return -1;
  static const auto next = Next<int (*)(int, const char *)>("fremovexattr");
  return next(fd, name);
}

extern "C" int fsetxattr(int fd, const char *name, const void *value, size_t size, int flags) noexcept {
  if (Fails("fsetxattr")) return -1;
  static const auto next = Next<int (*)(int, const char *, const void *, size_t, int)>("fsetxattr");
  return next(fd, name, value, size, flags);
}
