// Every way a result can fail to reach the user ends the run with status 1
// and a message, and no failed run leaves a partial file or damages an
// earlier one.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "testcommon.h"

using testcommon::RunResult;
using testcommon::RunSetting;
using testcommon::TempDir;

namespace {

const std::string kExamples = EXAMPLES_DIR;
const std::string kImage = kExamples + "/blob.tif";
const std::string kStack = kExamples + "/stack";
const std::string kNames = kExamples + "/names.txt";

// The names in a directory, "." and ".." aside.
std::set<std::string> Entries(const std::string &dir) {
  std::set<std::string> names;
  DIR *d = opendir(dir.c_str());
  if (d == nullptr) return names;
  while (struct dirent *e = readdir(d))
    if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.insert(e->d_name);
  closedir(d);
  return names;
}

struct Program {
  const char *name;
  std::vector<std::string> args;
  const char *message;  // on standard error when standard output fails
};

std::vector<Program> AllPrograms() {
  const char *text = "standard output not written.\n";
  return {
      {"pixrim", {kImage, "1-255"}, text},
      {"pixlabel", {kImage, "1-255"}, text},
      {"pixbox", {kImage, "1-255"}, text},
      {"pixhull", {kImage, "1-255"}, text},
      {"voxhull_f", {kStack, kNames, "1"}, text},
      {"voxbox_f", {kStack, kNames, "1-2"}, text},
      {"voxbox", {kStack, kNames, "1-2"}, text},
      {"voxlabel_f", {kStack, kNames, "1-2"}, text},
      {"voxlabel", {kStack, kNames, "1-2"}, text},
      {"voxmesh_f", {kStack, kNames, "1", "-"}, "file not stored.\n"},
      {"voxply_f", {kStack, kNames, "1", "-"}, "file not stored.\n"},
      {"voxmesh", {kStack, kNames, "1", "-"}, "file not stored.\n"},
  };
}

// A full device, and a file under a file-size limit with the file-size
// signal at its default action, as from a shell with "ulimit -f".
TEST(StandardOutput, EveryProgramReportsAFullDeviceOrAFileSizeLimit) {
  TempDir dir;
  RunSetting full;
  full.stdoutPath = "/dev/full";
  RunSetting limited;
  limited.stdoutPath = dir / "out";
  limited.fileSizeLimit = 0;
  for (const Program &p : AllPrograms()) {
    SCOPED_TRACE(p.name);
    // The same run succeeds where its output can go.
    RunResult fine = testcommon::Run(p.name, p.args);
    ASSERT_EQ(fine.status, 0) << fine.err;
    ASSERT_FALSE(fine.out.empty());
    for (const RunSetting *setting : {&full, &limited}) {
      SCOPED_TRACE(setting->stdoutPath);
      testcommon::WriteFile(dir / "out", "");
      RunResult r = testcommon::Run(p.name, p.args, *setting);
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err, p.message);
    }
  }
}

// A file writer run under a file-size limit of 0 bytes: it must fail with its
// message and leave the directory exactly as it was, an earlier file of the
// output's name included.
struct Writer {
  const char *name;
  std::vector<std::string> args;  // "OUT" stands for the output path
  const char *output;             // the file name inside the output directory
  const char *message;            // "OUT" stands for the output path
};

std::vector<std::string> WithOutput(std::vector<std::string> args, const std::string &out) {
  for (std::string &a : args)
    if (a == "OUT") a = out;
  return args;
}

std::string Message(std::string text, const std::string &out) {
  size_t at = text.find("OUT");
  if (at != std::string::npos) text.replace(at, 3, out);
  return text;
}

const Writer kWriters[] = {
    {"voxmesh_f", {kStack, kNames, "1", "OUT"}, "ball.stl", "file not stored.\n"},
    {"voxply_f", {kStack, kNames, "1", "OUT"}, "ball.ply", "file not stored.\n"},
    {"voxmesh", {kStack, kNames, "1", "OUT"}, "ball.stl", "file not stored.\n"},
    {"pixhull", {kImage, "1-255", "OUT"}, "classes.tif", "OUT : file not stored.\n"},
    // The first class slice fails; the output path is the directory.
    {"voxhull_f", {kStack, kNames, "1", "OUT"}, "slice00.tif", "OUT/slice00.tif : file not stored.\n"},
};

void PrintTo(const Writer &w, std::ostream *os) { *os << w.name; }

std::string WriterName(const ::testing::TestParamInfo<Writer> &info) { return info.param.name; }

// The output argument of w for a run that writes into dir: voxhull_f takes
// the directory, the other writers their file in it.
std::string OutputIn(const Writer &w, const std::string &dir) {
  return std::string(w.name) == "voxhull_f" ? dir : dir + "/" + w.output;
}

// What w writes on a run of its own for range (by default its own range
// list), from a directory of its own.
std::string CleanResult(const Writer &w, const char *range = nullptr) {
  TempDir fresh;
  std::vector<std::string> args = WithOutput(w.args, OutputIn(w, fresh.path()));
  if (range != nullptr) args[args.size() - 2] = range;  // the range list, just before the output
  RunResult r = testcommon::Run(w.name, args);
  EXPECT_EQ(r.status, 0) << r.err;
  return testcommon::ReadFile(fresh / w.output);
}

class FileSizeLimit : public ::testing::TestWithParam<Writer> {};

// The file-size signal keeps its default action, as from a shell.
TEST_P(FileSizeLimit, LeavesNoPartFileAndKeepsTheEarlierOne) {
  const Writer &w = GetParam();
  RunSetting limited;
  limited.fileSizeLimit = 0;
  enum Before { kNothing, kEarlier, kDanglingLink };
  for (Before what : {kNothing, kEarlier, kDanglingLink}) {
    SCOPED_TRACE(what == kEarlier ? "an earlier file of that name"
                 : what == kDanglingLink ? "a link to a file yet to be made" : "no earlier file");
    TempDir dir;
    const std::string file = dir / w.output;
    const std::string out = OutputIn(w, dir.path());
    const std::string old = "an earlier result, which must survive";
    const bool earlier = what == kEarlier;
    if (earlier) testcommon::WriteFile(file, old);
    if (what == kDanglingLink) {
      ASSERT_EQ(symlink("gone", file.c_str()), 0);
    }
    const std::set<std::string> before = Entries(dir.path());
    RunResult r = testcommon::Run(w.name, WithOutput(w.args, out), limited);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, Message(w.message, out));
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(Entries(dir.path()), before);
    if (earlier) {
      EXPECT_EQ(testcommon::ReadFile(file), old);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Writers, FileSizeLimit, ::testing::ValuesIn(kWriters), WriterName);

// A tmpfs of 256 KiB with 64 inodes mounted on a scratch directory, as root;
// mounted() is false where mounting is refused.
class SmallFileSystem {
 public:
  SmallFileSystem() {
    mounted_ = geteuid() == 0 && mount("tmpfs", dir_.path().c_str(), "tmpfs", 0, "size=256k,nr_inodes=64") == 0;
  }
  ~SmallFileSystem() {
    if (mounted_) umount2(dir_.path().c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }
  const std::string &path() const { return dir_.path(); }
  std::string operator/(const std::string &name) const { return dir_ / name; }

  // Takes every free inode and all but one free page, as a full disk or a
  // used-up inode quota leaves it: no new file can be made, but an existing
  // one could still be overwritten in part.
  void Fill() {
    int n = 0;
    for (;; ++n) {
      const int fd = open((dir_ / ("fill" + std::to_string(n))).c_str(), O_CREAT | O_EXCL | O_WRONLY, 0600);
      if (fd < 0) break;
      close(fd);
    }
    ASSERT_GT(n, 0) << "no inode was free";
    const std::string big = dir_ / "fill0";
    const int fd = open(big.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    const std::string page(4096, 'f');
    off_t size = 0;
    while (write(fd, page.data(), page.size()) == static_cast<ssize_t>(page.size())) size += 4096;
    ASSERT_EQ(ftruncate(fd, size > 4096 ? size - 4096 : 0), 0);
    close(fd);
  }

 private:
  TempDir dir_;
  bool mounted_ = false;
};

class FullFileSystem : public ::testing::TestWithParam<Writer> {};

// When no temporary can be made for want of space, the run fails with the
// writer's message and the earlier, complete result stays byte for byte:
// writing in place would truncate it on a file system that cannot take the
// new one.
TEST_P(FullFileSystem, KeepsTheEarlierResult) {
  const Writer &w = GetParam();
  SmallFileSystem fs;
  if (!fs.mounted()) GTEST_SKIP() << "mounting a small tmpfs is refused here";
  const std::string file = fs / w.output, out = OutputIn(w, fs.path());
  // A complete earlier result: the same writer's output for another range.
  const std::string old = CleanResult(w, "2");
  ASSERT_FALSE(old.empty());
  testcommon::WriteFile(file, old);
  fs.Fill();
  const std::set<std::string> before = Entries(fs.path());
  RunResult r = testcommon::Run(w.name, WithOutput(w.args, out));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, Message(w.message, out));
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(Entries(fs.path()), before);
  EXPECT_EQ(testcommon::ReadFile(file), old);
}

INSTANTIATE_TEST_SUITE_P(Writers, FullFileSystem, ::testing::ValuesIn(kWriters), WriterName);

constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;

// Every extended attribute of a file, the access ACL among them, by name.
std::map<std::string, std::string> Attributes(const std::string &path) {
  std::map<std::string, std::string> found;
  std::string names(65536, '\0');
  const ssize_t n = listxattr(path.c_str(), &names[0], names.size());
  for (ssize_t at = 0; at < n; at += static_cast<ssize_t>(strlen(&names[at])) + 1) {
    std::string value(65536, '\0');
    const ssize_t size = getxattr(path.c_str(), &names[at], &value[0], value.size());
    found[&names[at]] = size < 0 ? "(unreadable)" : value.substr(0, static_cast<size_t>(size));
  }
  return found;
}

// A POSIX ACL in the kernel's attribute form: version 2, then tag,
// permissions and id per entry, in order of tag (and of id within a tag).
struct AclEntry {
  uint16_t tag, perm;
  uint32_t id;
};
constexpr uint16_t kOwnerEntry = 0x01, kUserEntry = 0x02, kGroupEntry = 0x04, kMaskEntry = 0x10, kOtherEntry = 0x20;
constexpr uint32_t kAnyId = 0xffffffffu;

std::string Acl(std::initializer_list<AclEntry> entries) {
  const uint32_t version = 2;
  std::string acl(reinterpret_cast<const char *>(&version), sizeof version);
  for (const AclEntry &e : entries) acl.append(reinterpret_cast<const char *>(&e), sizeof e);
  return acl;
}

// The owner, nobody and the mask read and write, the group reads, others
// nothing.
std::string AclLettingNobodyWrite() {
  return Acl({{kOwnerEntry, 6, kAnyId}, {kUserEntry, 6, kNobody}, {kGroupEntry, 4, kAnyId}, {kMaskEntry, 6, kAnyId},
              {kOtherEntry, 0, kAnyId}});
}

// A replaced file keeps its mode, owner, group, access ACL and extended
// attributes, and a file without an ACL gets none from its directory's
// default ACL, so nobody gains access; a failed run leaves the file and its
// attributes as they were.
class ReplacedAttributes : public ::testing::TestWithParam<Writer> {};

TEST_P(ReplacedAttributes, AreKeptAndNobodyGainsAccess) {
  const Writer &w = GetParam();
  struct Case {
    const char *what;
    bool fileAcl;  // the file's access ACL lets nobody write; otherwise its directory's default ACL does
  };
  const Case cases[] = {
      {"a user attribute and an ACL that lets nobody write", true},
      {"no ACL of its own, in a directory whose default ACL lets nobody write", false},
  };
  const std::string result = CleanResult(w);
  const std::string acl = AclLettingNobodyWrite();
  RunSetting limited;
  limited.fileSizeLimit = 0;
  for (const Case &c : cases) {
    for (bool fails : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (fails ? ", under a file-size limit" : ", a successful run"));
      TempDir dir;
      const std::string file = dir / w.output, out = OutputIn(w, dir.path());
      testcommon::WriteFile(file, "an earlier result");
      ASSERT_EQ(chmod(file.c_str(), 0640), 0);
      if (setxattr(file.c_str(), "user.note", "keep", 4, 0) != 0)
        GTEST_SKIP() << "the build tree's file system takes no user attributes: " << strerror(errno);
      const std::string &aclHolder = c.fileAcl ? file : dir.path();
      const char *aclName = c.fileAcl ? "system.posix_acl_access" : "system.posix_acl_default";
      if (setxattr(aclHolder.c_str(), aclName, acl.data(), acl.size(), 0) != 0) {
        ASSERT_EQ(errno, ENOTSUP) << strerror(errno);
        GTEST_SKIP() << "the build tree's file system takes no ACLs";
      }
      struct stat before, after;
      ASSERT_EQ(stat(file.c_str(), &before), 0);
      const std::map<std::string, std::string> attributes = Attributes(file);
      ASSERT_EQ(attributes.count("user.note"), 1u);
      ASSERT_EQ(attributes.count("system.posix_acl_access"), c.fileAcl ? 1u : 0u);
      const std::set<std::string> entries = Entries(dir.path());

      RunResult r = fails ? testcommon::Run(w.name, WithOutput(w.args, out), limited)
                          : testcommon::Run(w.name, WithOutput(w.args, out));
      ASSERT_EQ(stat(file.c_str(), &after), 0);
      EXPECT_EQ(testcommon::ReadFile(file), fails ? "an earlier result" : result);
      EXPECT_EQ(Attributes(file), attributes);
      EXPECT_EQ(after.st_mode, before.st_mode);
      EXPECT_EQ(after.st_uid, before.st_uid);
      EXPECT_EQ(after.st_gid, before.st_gid);
      if (fails) {
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, Message(w.message, out));
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(Entries(dir.path()), entries);
      } else {
        EXPECT_EQ(r.status, 0) << r.err;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Writers, ReplacedAttributes, ::testing::ValuesIn(kWriters), WriterName);

// Sets the umask of this process, and so of the programs it starts, while it
// lives.
class Umask {
 public:
  explicit Umask(mode_t mask) : old_(umask(mask)) {}
  ~Umask() { umask(old_); }

 private:
  mode_t old_;
};

// A new output gets exactly the mode and access ACL that a plain create
// (mode 0666, as fopen and a shell's redirection ask) gives in the same
// directory under the same umask: where the directory has a default ACL,
// that ACL in place of the umask.
class NewOutputs : public ::testing::TestWithParam<Writer> {};

TEST_P(NewOutputs, GetWhatAPlainCreateGives) {
  const Writer &w = GetParam();
  struct Case {
    const char *what;
    std::string defaultAcl;  // none when empty
    bool accessAcl;          // whether a new file gets an access ACL beyond its mode
  };
  const Case cases[] = {
      {"no default ACL", "", false},
      {"a default ACL that gives others nothing",
       Acl({{kOwnerEntry, 7, kAnyId}, {kGroupEntry, 7, kAnyId}, {kOtherEntry, 0, kAnyId}}), false},
      {"a default ACL with a named user and a mask",
       Acl({{kOwnerEntry, 7, kAnyId}, {kUserEntry, 6, kNobody}, {kGroupEntry, 6, kAnyId}, {kMaskEntry, 6, kAnyId},
            {kOtherEntry, 4, kAnyId}}),
       true},
  };
  for (const Case &c : cases) {
    for (mode_t mask : {022, 077}) {
      SCOPED_TRACE(std::string(c.what) + ", umask 0" + std::to_string(mask >> 3 & 7) + std::to_string(mask & 7));
      TempDir dir;
      if (!c.defaultAcl.empty() &&
          setxattr(dir.path().c_str(), "system.posix_acl_default", c.defaultAcl.data(), c.defaultAcl.size(), 0) != 0) {
        ASSERT_EQ(errno, ENOTSUP) << strerror(errno);
        GTEST_SKIP() << "the build tree's file system takes no ACLs";
      }
      const std::string plain = dir / "plain";
      RunResult r;
      {
        Umask set(mask);
        const int fd = open(plain.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
        ASSERT_GE(fd, 0) << strerror(errno);
        close(fd);
        r = testcommon::Run(w.name, WithOutput(w.args, OutputIn(w, dir.path())));
      }
      ASSERT_EQ(r.status, 0) << r.err;
      struct stat created;
      ASSERT_EQ(stat(plain.c_str(), &created), 0);
      const std::map<std::string, std::string> attributes = Attributes(plain);
      EXPECT_EQ(attributes.count("system.posix_acl_access"), c.accessAcl ? 1u : 0u);
      std::set<std::string> outputs = Entries(dir.path());
      outputs.erase("plain");
      EXPECT_EQ(outputs.count(w.output), 1u);
      for (const std::string &name : outputs) {
        struct stat st;
        ASSERT_EQ(stat((dir / name).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode, created.st_mode) << name;
        EXPECT_EQ(Attributes(dir / name), attributes) << name;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Writers, NewOutputs, ::testing::ValuesIn(kWriters), WriterName);

// Sets an environment variable for the programs started while it lives.
class Variable {
 public:
  Variable(const char *name, const std::string &value) : name_(name) {
    const char *old = getenv(name);
    had_ = old != nullptr;
    if (had_) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~Variable() {
    if (had_) {
      setenv(name_, old_.c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  Variable(const Variable &) = delete;
  Variable &operator=(const Variable &) = delete;

 private:
  const char *name_;
  bool had_;
  std::string old_;
};

// ASan wants its runtime first among the libraries a program loads; the
// libraries preloaded here only pass calls on or set signal actions, so the
// order does not matter to them.
Variable PreloadAllowed() {
  const char *sanitizer = getenv("ASAN_OPTIONS");
  return Variable("ASAN_OPTIONS", std::string(sanitizer != nullptr ? sanitizer : "") + ":verify_asan_link_order=0");
}

// A failure to give the temporary a property of the file it replaces writes
// the file in place only where it says that the temporary may not have that
// property.  Any other failure (a used-up quota, no room, an I/O error) ends
// the run with the writer's message and keeps the earlier result byte for
// byte, as the file system has just said it may not take the new one.  The
// failures come from a library preloaded into the writer, since quotas and
// failing disks cannot be had here.
class FailingCall : public ::testing::TestWithParam<Writer> {};

TEST_P(FailingCall, WritesInPlaceOnlyWhereThePropertyIsRefused) {
  const Writer &w = GetParam();
  // fchown is called for a file of another owner, fremovexattr for an ACL
  // the temporary inherits from its directory's default ACL and the file
  // lacks, fsetxattr for an attribute of the file.
  struct Case {
    const char *call;
    int error;
    bool inPlace;
  };
  const Case cases[] = {
      {"fchown", EDQUOT, false},      {"fchown", ENOSPC, false},    {"fchown", EIO, false},
      {"fchown", EPERM, true},        {"fremovexattr", EDQUOT, false}, {"fsetxattr", EIO, false},
      {"fsetxattr", EPERM, true},
  };
  const std::string old = CleanResult(w, "2"), result = CleanResult(w);
  ASSERT_FALSE(old.empty());
  ASSERT_NE(old, result);
  const Variable asan = PreloadAllowed();
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.call) + " fails with " + strerrorname_np(c.error));
    const std::string call = c.call;
    if (call == "fchown" && geteuid() != 0) {
      std::printf("only root can make another user's file: %s skipped\n", c.call);
      continue;
    }
    TempDir dir;
    const std::string file = dir / w.output, out = OutputIn(w, dir.path());
    testcommon::WriteFile(file, old);
    if (call == "fchown") {
      ASSERT_EQ(chown(file.c_str(), kNobody, kNogroup), 0);
    } else if (call == "fsetxattr") {
      if (setxattr(file.c_str(), "user.note", "keep", 4, 0) != 0)
        GTEST_SKIP() << "the build tree's file system takes no user attributes: " << strerror(errno);
    } else {
      const std::string acl = AclLettingNobodyWrite();
      if (setxattr(dir.path().c_str(), "system.posix_acl_default", acl.data(), acl.size(), 0) != 0)
        GTEST_SKIP() << "the build tree's file system takes no ACLs: " << strerror(errno);
    }
    struct stat before, after;
    ASSERT_EQ(stat(file.c_str(), &before), 0);
    const std::map<std::string, std::string> attributes = Attributes(file);
    const std::set<std::string> entries = Entries(dir.path());
    RunResult r;
    {
      Variable preload("LD_PRELOAD", FAILING_CALL_LIBRARY), name("FAIL_CALL", c.call),
          error("FAIL_ERRNO", std::to_string(c.error));
      r = testcommon::Run(w.name, WithOutput(w.args, out));
    }
    ASSERT_EQ(stat(file.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(Attributes(file), attributes);
    if (c.inPlace) {
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_TRUE(testcommon::ReadFile(file) == result) << "the file does not hold the new result";
    } else {
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err, Message(w.message, out));
      EXPECT_EQ(r.out, "");
      EXPECT_TRUE(testcommon::ReadFile(file) == old) << "the earlier result is not kept";
      EXPECT_EQ(Entries(dir.path()), entries);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Writers, FailingCall, ::testing::ValuesIn(kWriters), WriterName);

// A stored file replaces an earlier one completely and keeps its mode; a new
// file gets the mode the user's umask gives; a link keeps pointing at the
// file it named, which takes the result.
TEST(StoredFile, ReplacesInPlaceWithTheModesOfAPlainCreate) {
  TempDir dir;
  const std::string fresh = dir / "fresh.stl", kept = dir / "kept.stl", target = dir / "target.stl",
                    link = dir / "link.stl";
  RunResult r = testcommon::Run("voxmesh_f", {kStack, kNames, "1", fresh});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string mesh = testcommon::ReadFile(fresh);
  mode_t mask = umask(0);
  umask(mask);
  struct stat st;
  ASSERT_EQ(stat(fresh.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);

  testcommon::WriteFile(kept, std::string(20000, 'x'));  // longer than the mesh
  ASSERT_EQ(chmod(kept.c_str(), 0640), 0);
  testcommon::WriteFile(target, "old");
  ASSERT_EQ(symlink("target.stl", link.c_str()), 0);
  // A link to a file yet to be made, through a second link in a subdirectory.
  const std::string dangling = dir / "dangling.stl";
  ASSERT_EQ(mkdir((dir / "sub").c_str(), 0777), 0);
  ASSERT_EQ(symlink("sub/hop.stl", dangling.c_str()), 0);
  ASSERT_EQ(symlink("../made.stl", (dir / "sub/hop.stl").c_str()), 0);
  for (const std::string &out : {kept, link, dangling}) {
    r = testcommon::Run("voxmesh_f", {kStack, kNames, "1", out});
    ASSERT_EQ(r.status, 0) << r.err;
  }
  EXPECT_EQ(testcommon::ReadFile(kept), mesh);
  ASSERT_EQ(stat(kept.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  for (const std::string &name : {link, dangling}) {
    ASSERT_EQ(lstat(name.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << name;
  }
  EXPECT_EQ(testcommon::ReadFile(target), mesh);
  EXPECT_EQ(testcommon::ReadFile(dir / "made.stl"), mesh);
  ASSERT_EQ(stat((dir / "made.stl").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
  EXPECT_EQ(Entries(dir.path()), (std::set<std::string>{"dangling.stl", "fresh.stl", "kept.stl", "link.stl",
                                                         "made.stl", "sub", "target.stl"}));
  EXPECT_EQ(Entries(dir / "sub"), std::set<std::string>{"hop.stl"});
}

// Every name of a hard-linked output shows the result, which is written in
// place since a new file would carry one name only.
TEST(StoredFile, AllNamesOfAHardLinkedFileShowTheResult) {
  TempDir dir;
  const std::string out = dir / "out.stl", other = dir / "other.stl";
  testcommon::WriteFile(out, "an earlier mesh");
  ASSERT_EQ(link(out.c_str(), other.c_str()), 0);
  struct stat before, after;
  ASSERT_EQ(stat(out.c_str(), &before), 0);
  RunResult r = testcommon::Run("voxmesh_f", {kStack, kNames, "1", out});
  ASSERT_EQ(r.status, 0) << r.err;
  RunResult mesh = testcommon::Run("voxmesh_f", {kStack, kNames, "1", "-"});
  EXPECT_EQ(testcommon::ReadFile(out), mesh.out);
  EXPECT_EQ(testcommon::ReadFile(other), mesh.out);
  ASSERT_EQ(stat(out.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_nlink, 2u);
  EXPECT_EQ(Entries(dir.path()), (std::set<std::string>{"other.stl", "out.stl"}));
}

// A scratch directory outside the build tree, which another user may not be
// able to reach, that every user may enter and write, for runs as another
// user with a copy of the program and its input.
class SharedDir : public TempDir {
 public:
  SharedDir() : TempDir(Root()) { chmod(path().c_str(), 0777); }

 private:
  static std::string Root() {
    const char *tmp = getenv("TMPDIR");
    return tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
  }
};

const char kSetpriv[] = "/usr/bin/setpriv";

// Whether runs as an ordinary user are possible: as one already, or as root
// able to drop to nobody.
bool OrdinaryUserRunsPossible() { return geteuid() != 0 || access(kSetpriv, X_OK) == 0; }

// Runs a copy of program in dir as an ordinary user: this user, or nobody
// when the tests run as root.
RunResult RunAsOrdinaryUser(const SharedDir &dir, const std::string &program, const std::vector<std::string> &args) {
  const std::string copy = dir / program;
  testcommon::WriteFile(copy, testcommon::ReadFile(testcommon::ProgramPath(program)));
  chmod(copy.c_str(), 0755);
  if (geteuid() != 0) return testcommon::RunPath(copy, args);
  std::vector<std::string> line = {"--reuid=" + std::to_string(kNobody), "--regid=" + std::to_string(kNogroup),
                                   "--clear-groups", copy};
  line.insert(line.end(), args.begin(), args.end());
  return testcommon::RunPath(kSetpriv, line);
}

// A file its user protected from writing is not replaced, as opening it for
// writing would refuse; one that user may write but whose owner a new file
// could not take is written in place, keeping owner, group and mode.
TEST(StoredFile, WhatTheUserMayNotReplaceStays) {
  if (!OrdinaryUserRunsPossible()) GTEST_SKIP() << "running as root without " << kSetpriv << " to drop to nobody";
  SharedDir dir;
  const std::string image = dir / "blob.tif";
  testcommon::WriteFile(image, testcommon::ReadFile(kImage));
  const std::string keep = dir / "keep.tif";
  testcommon::WriteFile(keep, "the user's own, protected");
  if (geteuid() == 0) {
    ASSERT_EQ(chown(keep.c_str(), kNobody, kNogroup), 0);
  }
  ASSERT_EQ(chmod(keep.c_str(), 0444), 0);
  RunResult r = RunAsOrdinaryUser(dir, "pixhull", {image, "1-100", keep});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, keep + " : file not stored.\n");
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(testcommon::ReadFile(keep), "the user's own, protected");
  EXPECT_EQ(Entries(dir.path()), (std::set<std::string>{"blob.tif", "keep.tif", "pixhull"}));

  if (geteuid() != 0) return;  // another user's writable file needs root to set up
  const std::string shared = dir / "shared.tif";
  testcommon::WriteFile(shared, std::string(100000, 'x'));
  ASSERT_EQ(chmod(shared.c_str(), 0666), 0);
  struct stat before, after;
  ASSERT_EQ(stat(shared.c_str(), &before), 0);
  r = RunAsOrdinaryUser(dir, "pixhull", {image, "1-100", shared});
  EXPECT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(stat(shared.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_uid, 0u);
  EXPECT_EQ(after.st_mode & 07777, 0666u);
  RunResult mine = testcommon::Run("pixhull", {kImage, "1-100", dir / "mine.tif"});
  ASSERT_EQ(mine.status, 0) << mine.err;
  EXPECT_EQ(testcommon::ReadFile(shared), testcommon::ReadFile(dir / "mine.tif"));
}

// An attribute the temporary cannot take, here one of a write-only file that
// its user may not read, keeps the file where it is: it is written in place
// and keeps the attribute.
TEST(StoredFile, AnAttributeThatCannotBeCopiedIsKeptInPlace) {
  if (!OrdinaryUserRunsPossible()) GTEST_SKIP() << "running as root without " << kSetpriv << " to drop to nobody";
  SharedDir dir;
  const std::string image = dir / "blob.tif", out = dir / "out.tif";
  testcommon::WriteFile(image, testcommon::ReadFile(kImage));
  testcommon::WriteFile(out, std::string(100000, 'x'));
  if (setxattr(out.c_str(), "user.note", "keep", 4, 0) != 0)
    GTEST_SKIP() << "the scratch file system takes no user attributes: " << strerror(errno);
  if (geteuid() == 0) {
    ASSERT_EQ(chown(out.c_str(), kNobody, kNogroup), 0);
  }
  ASSERT_EQ(chmod(out.c_str(), 0200), 0);
  struct stat before, after;
  ASSERT_EQ(stat(out.c_str(), &before), 0);
  RunResult r = RunAsOrdinaryUser(dir, "pixhull", {image, "1-100", out});
  EXPECT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(stat(out.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mode & 07777, 0200u);
  EXPECT_EQ(Attributes(out), (std::map<std::string, std::string>{{"user.note", "keep"}}));
  RunResult mine = testcommon::Run("pixhull", {kImage, "1-100", dir / "mine.tif"});
  ASSERT_EQ(mine.status, 0) << mine.err;
  EXPECT_EQ(testcommon::ReadFile(out), testcommon::ReadFile(dir / "mine.tif"));
  EXPECT_EQ(Entries(dir.path()), (std::set<std::string>{"blob.tif", "mine.tif", "out.tif", "pixhull"}));
}

// A run by root over another user's file leaves that user's file.
TEST(StoredFile, ReplacedFilesKeepTheirOwnerAndGroup) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can make another user's file";
  TempDir dir;
  const std::string out = dir / "out.stl";
  testcommon::WriteFile(out, "an earlier mesh");
  ASSERT_EQ(chown(out.c_str(), kNobody, kNogroup), 0);
  ASSERT_EQ(chmod(out.c_str(), 0640), 0);
  RunResult r = testcommon::Run("voxmesh_f", {kStack, kNames, "1", out});
  ASSERT_EQ(r.status, 0) << r.err;
  struct stat st;
  ASSERT_EQ(stat(out.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, kNobody);
  EXPECT_EQ(st.st_gid, kNogroup);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(testcommon::ReadFile(out), testcommon::Run("voxmesh_f", {kStack, kNames, "1", "-"}).out);
}

// The signals that end a run, each of which must remove its temporary: the
// real-time ones are known only when the program runs.
struct EndingSignal {
  int number;
  const char *name;
};

const EndingSignal kEndingSignals[] = {
    {SIGTERM, "TERM"}, {SIGINT, "INT"},   {SIGHUP, "HUP"},   {SIGQUIT, "QUIT"},   {SIGPIPE, "PIPE"},
    {SIGALRM, "ALRM"}, {SIGUSR1, "USR1"}, {SIGUSR2, "USR2"}, {SIGXCPU, "XCPU"}, {SIGVTALRM, "VTALRM"},
    {SIGPROF, "PROF"}, {SIGPOLL, "POLL"}, {SIGSTKFLT, "STKFLT"}, {SIGPWR, "PWR"}, {SIGRTMIN, "RTMIN"},
    {SIGRTMAX, "RTMAX"},
};

void PrintTo(const EndingSignal &s, std::ostream *os) { *os << "SIG" << s.name; }

std::string SignalName(const ::testing::TestParamInfo<EndingSignal> &info) { return info.param.name; }

// Starts a program with standard output and standard error going to
// /dev/null and the ending signals at their default actions and unblocked,
// as from a shell.  A core limit of one byte keeps the signals that dump
// core from writing one, also where cores go to a program (the kernel makes
// none at that limit).
pid_t Start(const std::string &program, const std::vector<std::string> &args) {
  const std::string path = testcommon::ProgramPath(program);
  std::vector<char *> argv = {const_cast<char *>(path.c_str())};
  for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_RDWR);
    for (int fd : {0, 1, 2}) dup2(null, fd);
    sigset_t ending;
    sigemptyset(&ending);
    for (const EndingSignal &s : kEndingSignals) {
      signal(s.number, SIG_DFL);
      sigaddset(&ending, s.number);
    }
    sigprocmask(SIG_UNBLOCK, &ending, nullptr);
    struct rlimit core;
    if (getrlimit(RLIMIT_CORE, &core) == 0 && core.rlim_max != 0) {
      core.rlim_cur = 1;
      setrlimit(RLIMIT_CORE, &core);
    }
    execv(path.c_str(), argv.data());
    _exit(127);
  }
  return pid;
}

// The temporaries of name in dir: its entries that begin with name and a dot.
std::set<std::string> Temporaries(const std::string &dir, const std::string &name) {
  std::set<std::string> found;
  for (const std::string &e : Entries(dir))
    if (e.rfind(name + ".", 0) == 0) found.insert(e);
  return found;
}

// A side x side image in dir whose class 1 is a sparse lattice of pixels,
// so that pixhull takes a while to write its class image.
std::string LargeImage(const TempDir &dir, int side) {
  testcommon::Image img = testcommon::MakeImage(side, side, 8, 0);
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) img.at(x, y) = static_cast<uint16_t>((x * 7 + y * 13) % 11 == 0);
  const std::string image = dir / "big.tif";
  testcommon::WriteTiff(image, img);
  return image;
}

// An ending signal that comes while the result is being written removes the
// temporary, and the run ends as that signal ends it, the earlier file kept.
// The run is stopped as soon as its temporary appears and given the signal
// while stopped, so the case does not depend on timing; a run whose
// temporary is gone by the time it stops is tried again.
class EndingSignals : public ::testing::TestWithParam<EndingSignal> {};

TEST_P(EndingSignals, RemoveTheTemporaryAndEndTheRun) {
  const int sig = GetParam().number;
  TempDir dir;
  // A large class image keeps the temporary open for a while.
  const std::string image = LargeImage(dir, 2500);
  const std::string out = dir / "classes.tif";
  bool caught = false;
  for (int attempt = 0; attempt < 20 && !caught; ++attempt) {
    testcommon::WriteFile(out, "an earlier result");
    int watch = inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, dir.path().c_str(), IN_CREATE), 0);
    pid_t pid = Start("pixhull", {image, "1", out});
    ASSERT_GT(pid, 0);
    // Waits for the temporary to be created, then stops the run.
    alignas(struct inotify_event) char events[4096];
    struct pollfd fd = {watch, POLLIN, 0};
    bool created = false;
    while (!created && poll(&fd, 1, 20000) > 0) {
      ssize_t n = read(watch, events, sizeof events);
      for (ssize_t at = 0; at < n;) {
        const struct inotify_event *e = reinterpret_cast<const struct inotify_event *>(events + at);
        if (e->len > 0 && std::string(e->name).rfind("classes.tif.", 0) == 0) created = true;
        at += static_cast<ssize_t>(sizeof *e + e->len);
      }
    }
    close(watch);
    ASSERT_TRUE(created);
    kill(pid, SIGSTOP);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, WUNTRACED), pid);
    const bool signalled = WIFSTOPPED(status) && !Temporaries(dir.path(), "classes.tif").empty();
    if (signalled) kill(pid, sig);
    kill(pid, SIGCONT);
    if (WIFSTOPPED(status)) {
      ASSERT_EQ(waitpid(pid, &status, 0), pid);
    }
    // Whatever the moment, no temporary stays; a signal that came while
    // the file was renamed into place leaves the complete result.
    EXPECT_EQ(Temporaries(dir.path(), "classes.tif"), std::set<std::string>{});
    if (!signalled) continue;
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
    caught = testcommon::ReadFile(out) == "an earlier result";
  }
  EXPECT_TRUE(caught) << "no run was stopped while its temporary was being written";
}

INSTANTIATE_TEST_SUITE_P(Signals, EndingSignals, ::testing::ValuesIn(kEndingSignals), SignalName);

// The timers that a profiler or a host sets ticking before main, each with
// a handler for its signal; the real-time one's handler takes the signal's
// information.
struct StartupTimer {
  EndingSignal signal;
  const char *clock;
};

const StartupTimer kStartupTimers[] = {
    {{SIGPROF, "PROF"}, "prof"},
    {{SIGALRM, "ALRM"}, "real"},
    {{SIGVTALRM, "VTALRM"}, "virtual"},
    {{SIGRTMIN + 1, "RTMIN+1"}, "posix"},
};

// Every file in dir by name, with its bytes.
std::map<std::string, std::string> Files(const std::string &dir) {
  std::map<std::string, std::string> files;
  for (const std::string &name : Entries(dir)) files[name] = testcommon::ReadFile(dir + "/" + name);
  return files;
}

// Runs w writing into a fresh directory, with the library that sets the
// timer's handler and ignores SIGHUP preloaded when timer is given; the run's
// result, the files it left and the library's report.
struct TimedRun {
  RunResult run;
  std::map<std::string, std::string> files;
  std::string report;
};

TimedRun RunWithTimer(const Writer &w, const StartupTimer *timer) {
  TempDir dir, scratch;
  const std::vector<std::string> args = WithOutput(w.args, OutputIn(w, dir.path()));
  TimedRun result;
  if (timer == nullptr) {
    result.run = testcommon::Run(w.name, args);
  } else {
    const Variable asan = PreloadAllowed();
    Variable preload("LD_PRELOAD", STARTUP_HANDLERS_LIBRARY),
        number("TICK_SIGNAL", std::to_string(timer->signal.number)), clock("TICK_CLOCK", timer->clock),
        report("TICK_REPORT", scratch / "report");
    result.run = testcommon::Run(w.name, args);
    // A run the timer ended wrote no report.
    if (access((scratch / "report").c_str(), F_OK) == 0) result.report = testcommon::ReadFile(scratch / "report");
  }
  result.files = Files(dir.path());
  return result;
}

// Runs w under each startup timer: every run must end as the run alone
// ends, with the same output and files and no temporary, and find the
// library's handler and ignored SIGHUP still in place at its exit; with
// mustTick, its handler must also have seen the timer tick.
void ExpectTimedRunsAsAlone(const Writer &w, bool mustTick) {
  const TimedRun alone = RunWithTimer(w, nullptr);
  ASSERT_EQ(alone.run.status, 0) << alone.run.err;
  ASSERT_EQ(alone.run.err, "");
  ASSERT_FALSE(alone.files.empty());
  for (const StartupTimer &timer : kStartupTimers) {
    SCOPED_TRACE(std::string("SIG") + timer.signal.name);
    const TimedRun timed = RunWithTimer(w, &timer);
    EXPECT_EQ(timed.run.status, 0) << timed.run.err;
    EXPECT_EQ(timed.run.out, alone.run.out);
    EXPECT_EQ(timed.run.err, alone.run.err);
    EXPECT_TRUE(timed.files == alone.files) << "the files differ from the run alone";
    const size_t comma = timed.report.rfind(',');
    EXPECT_EQ(timed.report.substr(0, comma), "handler kept, SIGHUP ignored");
    if (mustTick && comma != std::string::npos) {
      EXPECT_GT(atoi(timed.report.c_str() + comma + 1), 0) << "no tick came during the run";
    }
  }
}

// A handler that something else set before main (a profiler's start-up
// code, a host's watchdog) stays in place, and so does a signal ignored at
// start: with its timer ticking every millisecond, each writer's run ends as
// it ends alone, its result complete and no temporary left.
class StartupHandlers : public ::testing::TestWithParam<Writer> {};

TEST_P(StartupHandlers, StayInPlaceAndTheRunEndsAsAlone) { ExpectTimedRunsAsAlone(GetParam(), false); }

INSTANTIATE_TEST_SUITE_P(Writers, StartupHandlers, ::testing::ValuesIn(kWriters), WriterName);

// A large image keeps pixhull writing its class image through many ticks.
TEST(StartupHandlers, ALargeImageIsWrittenThroughTheTicks) {
  TempDir dir;
  const Writer pixhull = {"pixhull", {LargeImage(dir, 3000), "1", "OUT"}, "classes.tif", "OUT : file not stored.\n"};
  ExpectTimedRunsAsAlone(pixhull, true);
}

// A copy of the bundled stack with its own name file, in a scratch directory.
void CopyStack(const std::string &to, const std::string &names) {
  mkdir(to.c_str(), 0777);
  for (const std::string &name : Entries(kStack))
    testcommon::WriteFile(to + "/" + name, testcommon::ReadFile(kStack + "/" + name));
  testcommon::WriteFile(to + "/names.txt", names);
}

// Output slices that would leave newDir, or replace an input slice that the
// second pass still reads, are refused before anything is written.
TEST(VoxhullOutputSlices, RefusedBeforeAnythingIsWritten) {
  struct Case {
    const char *what;
    const char *names;
    bool inPlace;  // newDir is orgDir
    const char *message;
  };
  const Case cases[] = {
      {"a name that climbs out of newDir", "slice00.tif\n../stack/slice01.tif\nslice02.tif\n", false,
       "OUT/../stack/slice01.tif : output slice outside the output directory.\n"},
      {"a name with .. inside", "slice00.tif\nsub/../../stack/slice01.tif\n", false,
       "OUT/sub/../../stack/slice01.tif : output slice outside the output directory.\n"},
      {"newDir is orgDir and a slice comes twice", "slice00.tif\nslice01.tif\nslice02.tif\nslice01.tif\n", true,
       "OUT/slice01.tif : output slice would replace an input slice.\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string stack = dir / "stack", out = c.inPlace ? stack : dir / "out";
    CopyStack(stack, c.names);
    mkdir((stack + "/sub").c_str(), 0777);
    mkdir((dir / "out").c_str(), 0777);
    mkdir((dir / "out/sub").c_str(), 0777);
    std::vector<std::string> before;
    for (const std::string &name : Entries(stack))
      if (name != "sub") before.push_back(testcommon::ReadFile(stack + "/" + name));
    RunResult r = testcommon::Run("voxhull_f", {stack, stack + "/names.txt", "1", out});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, Message(c.message, out));
    EXPECT_EQ(r.out, "");
    std::vector<std::string> after;
    for (const std::string &name : Entries(stack))
      if (name != "sub") after.push_back(testcommon::ReadFile(stack + "/" + name));
    EXPECT_EQ(after, before);
    EXPECT_EQ(Entries(dir / "out"), std::set<std::string>{"sub"});
  }
}

// A slice that is a FIFO can never be a TIFF file: it is refused at once
// with the reader's message, where opening it would wait for a writer
// forever, and nothing is written.
TEST(VoxhullOutputSlices, AFifoSliceIsRefusedWithoutWaiting) {
  TempDir dir;
  const std::string stack = dir / "stack", out = dir / "out";
  CopyStack(stack, "slice00.tif\nfifo.tif\nslice01.tif\n");
  ASSERT_EQ(mkfifo((stack + "/fifo.tif").c_str(), 0666), 0);
  mkdir(out.c_str(), 0777);
  alarm(20);  // a regression fails the test instead of hanging it
  RunResult r = testcommon::Run("voxhull_f", {stack, stack + "/names.txt", "1", out});
  alarm(0);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, stack + "/fifo.tif : file not found.\n");
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(Entries(out), std::set<std::string>{});
}

// Writing the classes over the very slices they come from is what the user
// asked for and gives the same counts as a separate directory; so does a
// name whose ".." stays inside newDir.
TEST(VoxhullOutputSlices, InPlaceWithoutRepeatsStillRuns) {
  TempDir dir;
  const std::string stack = dir / "stack";
  CopyStack(stack, testcommon::ReadFile(kNames));
  mkdir((stack + "/sub").c_str(), 0777);
  RunResult apart = testcommon::Run("voxhull_f", {kStack, kNames, "1"});
  RunResult r = testcommon::Run("voxhull_f", {stack, stack + "/names.txt", "1", stack});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, apart.out);
  const std::string out = dir / "out";
  mkdir(out.c_str(), 0777);
  mkdir((out + "/sub").c_str(), 0777);
  r = testcommon::Run("voxhull_f", {stack, "-sub/../slice00.tif ./slice01.tif", "1", out});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Entries(out), (std::set<std::string>{"slice00.tif", "slice01.tif", "sub"}));
}

}  // namespace
