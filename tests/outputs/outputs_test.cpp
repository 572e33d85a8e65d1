// Every way a result can fail to reach the user ends the run with status 1
// and a message, and no failed run leaves a partial file or damages an
// earlier one.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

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

TEST(StandardOutput, EveryProgramReportsAFullDevice) {
  RunSetting full;
  full.stdoutPath = "/dev/full";
  for (const Program &p : AllPrograms()) {
    SCOPED_TRACE(p.name);
    // The same run succeeds where its output can go.
    RunResult fine = testcommon::Run(p.name, p.args);
    ASSERT_EQ(fine.status, 0) << fine.err;
    ASSERT_FALSE(fine.out.empty());
    RunResult r = testcommon::Run(p.name, p.args, full);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, p.message);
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

class FileSizeLimit : public ::testing::TestWithParam<Writer> {};

TEST_P(FileSizeLimit, LeavesNoPartFileAndKeepsTheEarlierOne) {
  const Writer &w = GetParam();
  const bool directory = std::string(w.name) == "voxhull_f";
  RunSetting limited;
  limited.fileSizeLimit = 0;
  for (bool earlier : {false, true}) {
    SCOPED_TRACE(earlier ? "an earlier file of that name" : "no earlier file");
    TempDir dir;
    const std::string file = dir / w.output;
    const std::string out = directory ? dir.path() : file;
    const std::string old = "an earlier result, which must survive";
    if (earlier) testcommon::WriteFile(file, old);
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

INSTANTIATE_TEST_SUITE_P(Writers, FileSizeLimit, ::testing::ValuesIn(kWriters),
                         [](const ::testing::TestParamInfo<Writer> &info) { return std::string(info.param.name); });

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
  for (const std::string &out : {kept, link}) {
    r = testcommon::Run("voxmesh_f", {kStack, kNames, "1", out});
    ASSERT_EQ(r.status, 0) << r.err;
  }
  EXPECT_EQ(testcommon::ReadFile(kept), mesh);
  ASSERT_EQ(stat(kept.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  ASSERT_EQ(lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(testcommon::ReadFile(target), mesh);
  EXPECT_EQ(Entries(dir.path()), (std::set<std::string>{"fresh.stl", "kept.stl", "link.stl", "target.stl"}));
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
