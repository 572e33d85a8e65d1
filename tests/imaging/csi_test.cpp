#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "imaging.h"
#include "testcommon.h"

#if defined(__SANITIZE_ADDRESS__)
// The out-of-memory cases need a failed allocation to come back as null.
extern "C" const char *__asan_default_options() { return "allocator_may_return_null=1"; }
#endif

namespace {

using testcommon::RunFunction;
using testcommon::RunResult;
using testcommon::TempDir;
using Names = std::vector<std::string>;

// What a CheckSliceImages call in a child produced.
struct Listing {
  RunResult run;
  int nx = -1, ny = -1, count = -1, bps = -1;
  Names paths;
};

// Runs CheckSliceImages in a child, which prints the out-values and then
// every path on a line of its own.
Listing List(const std::string &dir, const std::string &naming) {
  Listing l;
  l.run = RunFunction([&] {
    int nx = -1, ny = -1, count = -1, bps = -1;
    char **paths = CheckSliceImages(dir.c_str(), naming.c_str(), &nx, &ny, &count, &bps);
    printf("%d %d %d %d\n", nx, ny, count, bps);
    for (int i = 0; i < count; ++i) printf("%s\n", paths[i]);
  });
  std::istringstream out(l.run.out);
  out >> l.nx >> l.ny >> l.count >> l.bps;
  std::string line;
  std::getline(out, line);
  while (std::getline(out, line)) l.paths.push_back(line);
  return l;
}

// The slice names of a listing that succeeded, each checked to sit behind
// the directory argument and one '/'.
Names NamesOf(const Listing &l, const std::string &dir) {
  Names names;
  for (const std::string &p : l.paths) {
    EXPECT_EQ(p.substr(0, dir.size() + 1), dir + "/") << p;
    names.push_back(p.substr(dir.size() + 1));
  }
  return names;
}

void Slice(const std::string &path, int width = 3, int height = 2, int bits = 8) {
  testcommon::WriteTiff(path, testcommon::MakeImage(width, height, bits, 1));
}

std::string MakeStack(const TempDir &tmp, const Names &names) {
  std::string dir = tmp / "stack";
  mkdir(dir.c_str(), 0777);
  for (const std::string &n : names) Slice(dir + "/" + n);
  return dir;
}

// A directory argument of more than 1100 characters that names a real
// directory, made of nested directories with long names.
std::string LongDirectory(const TempDir &tmp) {
  std::string dir = tmp.path();
  for (int i = 0; i < 6; ++i) {
    dir += "/" + std::string(200, static_cast<char>('a' + i));
    mkdir(dir.c_str(), 0777);
  }
  return dir;
}

struct OrderCase {
  const char *naming;
  Names order;
};

TEST(SliceList, DirectoryListingOrders) {
  TempDir tmp;
  std::string dir = MakeStack(tmp, {"s10.tif", "s9.tif", "t.tif", "s-1.tif"});
  const Names down = {"s10.tif", "s9.tif", "s-1.tif", "t.tif"};
  const OrderCase cases[] = {
      {"-", {"s-1.tif", "s10.tif", "s9.tif", "t.tif"}},
      {"--r", {"t.tif", "s9.tif", "s10.tif", "s-1.tif"}},
      {"--n", {"t.tif", "s-1.tif", "s9.tif", "s10.tif"}},
      {"--rn", down},
      {"--nr", down},
      {"--rnx", down},  // characters after the fourth are not looked at
  };
  for (const OrderCase &c : cases) {
    Listing l = List(dir, c.naming);
    ASSERT_EQ(l.run.status, 0) << c.naming << ": " << l.run.err;
    EXPECT_EQ(l.run.err, "") << c.naming;
    EXPECT_EQ(l.count, 4) << c.naming;
    EXPECT_EQ(NamesOf(l, dir), c.order) << c.naming;
  }
}

TEST(SliceList, NumericOrderTakesOnlyTheFirstSignOrDigit) {
  TempDir tmp;
  // slice-7: the '-' is a sign; a-b5: "-b5" is no number and the 5 is never
  // tried; s1e3 has an exponent; h0x10 is decimal 0, not hexadecimal.
  std::string dir = MakeStack(
      tmp, {"img_010.tif", "slice-7.tif", "s1e3.tif", "a-b5.tif", "plain.tif", "x+2.5.tif", "h0x10.tif", "q.5.tif"});
  Listing up = List(dir, "--n");
  ASSERT_EQ(up.run.status, 0) << up.run.err;
  EXPECT_EQ(NamesOf(up, dir), (Names{"a-b5.tif", "plain.tif", "slice-7.tif", "h0x10.tif", "x+2.5.tif", "q.5.tif",
                                     "img_010.tif", "s1e3.tif"}));
  Listing down = List(dir, "--nr");
  ASSERT_EQ(down.run.status, 0) << down.run.err;
  EXPECT_EQ(NamesOf(down, dir), (Names{"s1e3.tif", "img_010.tif", "q.5.tif", "x+2.5.tif", "h0x10.tif", "slice-7.tif",
                                       "plain.tif", "a-b5.tif"}));
}

TEST(SliceList, EqualNumbersCompareEqual) {
  TempDir tmp;
  std::string dir = MakeStack(tmp, {"b1.0.tif", "a1.tif", "c2.tif", "z.tif"});
  Listing l = List(dir, "--n");
  ASSERT_EQ(l.run.status, 0) << l.run.err;
  Names names = NamesOf(l, dir);
  ASSERT_EQ(names.size(), 4u);
  EXPECT_EQ(names[0], "z.tif");
  // Their relative order is not defined.
  Names tied = {names[1], names[2]};
  std::sort(tied.begin(), tied.end());
  EXPECT_EQ(tied, (Names{"a1.tif", "b1.0.tif"}));
  EXPECT_EQ(names[3], "c2.tif");
}

TEST(SliceList, FrameIsTheLargestWidthHeightAndDepth) {
  TempDir tmp;
  std::string dir = tmp / "stack";
  mkdir(dir.c_str(), 0777);
  Slice(dir + "/a.tif", 100, 80, 8);
  Slice(dir + "/b.tif", 120, 60, 16);
  Slice(dir + "/c.tif", 7, 9, 4);
  Listing l = List(dir, "-");
  ASSERT_EQ(l.run.status, 0) << l.run.err;
  EXPECT_EQ(l.nx, 120);
  EXPECT_EQ(l.ny, 80);
  EXPECT_EQ(l.count, 3);
  EXPECT_EQ(l.bps, 16);

  // Every out-pointer may be null.
  RunResult r = RunFunction([&] {
    char **paths = CheckSliceImages(dir.c_str(), "-a.tif", nullptr, nullptr, nullptr, nullptr);
    printf("%s\n", paths[0]);
  });
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, dir + "/a.tif\n");
}

TEST(SliceList, SeparatorIsAddedEvenAfterATrailingSlash) {
  TempDir tmp;
  std::string dir = MakeStack(tmp, {"s01.tif"});
  testcommon::WriteFile(tmp / "list.txt", "s01.tif\n");
  Listing plain = List(dir, tmp / "list.txt");
  ASSERT_EQ(plain.run.status, 0) << plain.run.err;
  EXPECT_EQ(plain.paths, Names{dir + "/s01.tif"});
  Listing slash = List(dir + "/", tmp / "list.txt");
  ASSERT_EQ(slash.run.status, 0) << slash.run.err;
  EXPECT_EQ(slash.paths, Names{dir + "//s01.tif"});
}

// A name file, and either the names it gives or the message that follows
// "<name file> : ".
struct NameFileCase {
  const char *what;
  std::string content;
  Names names;
  const char *message;
};

TEST(SliceList, NameFiles) {
  TempDir tmp;
  std::string dir = MakeStack(tmp, {"a.tif", "b.tif", "c.tif"});
  const std::string pad1016(1016, ' '), pad1017(1017, ' ');  // "a.tif" plus these: 1021 and 1022 characters
  const NameFileCase cases[] = {
      {"blank lines, trailing blanks, two words", "a.tif\n\n   \nb.tif   \nc.tif a.tif\n", {"a.tif", "b.tif", "c.tif"},
       nullptr},
      {"no final newline", "c.tif\na.tif", {"c.tif", "a.tif"}, nullptr},
      {"tabs and carriage returns", "\ta.tif\t\r\nb.tif\r\n", {"a.tif", "b.tif"}, nullptr},
      {"a line that starts with NUL", std::string("\0zz.tif\nb.tif\n", 14), {"b.tif"}, nullptr},
      {"a NUL behind a name", std::string("a.tif\0zz\n", 9), {"a.tif"}, nullptr},
      {"the same name twice", "b.tif\nb.tif\n", {"b.tif", "b.tif"}, nullptr},
      {"1021 characters", "a.tif" + pad1016 + "\nb.tif\n", {"a.tif", "b.tif"}, nullptr},
      {"1021 characters, last line", "b.tif\na.tif" + pad1016, {"b.tif", "a.tif"}, nullptr},
      {"1022 characters", "a.tif" + pad1017 + "\nb.tif\n", {}, "too long line"},
      {"1022 characters, last line", "b.tif\na.tif" + pad1017, {}, "too long line"},
      {"a very long line", "a.tif\n" + std::string(5000, 'x') + "\n", {}, "too long line"},
      {"empty", "", {}, "no image file name"},
      {"blank lines only", "\n   \n\t\n\n", {}, "no image file name"},
  };
  for (const NameFileCase &c : cases) {
    std::string file = tmp / "names.txt";
    testcommon::WriteFile(file, c.content);
    Listing l = List(dir, file);
    if (c.message == nullptr) {
      ASSERT_EQ(l.run.status, 0) << c.what << ": " << l.run.err;
      EXPECT_EQ(l.run.err, "") << c.what;
      EXPECT_EQ(NamesOf(l, dir), c.names) << c.what;
      EXPECT_EQ(l.count, static_cast<int>(c.names.size())) << c.what;
    } else {
      EXPECT_EQ(l.run.status, 1) << c.what;
      EXPECT_EQ(l.run.err, file + " : " + c.message + ".\n") << c.what;
      EXPECT_EQ(l.run.out, "") << c.what;
    }
  }
}

// An inline list, and either its names or the message.
struct InlineCase {
  const char *naming;
  Names names;
  const char *err;
};

TEST(SliceList, InlineLists) {
  TempDir tmp;
  std::string dir = MakeStack(tmp, {"a.tif", "b.tif", "c.tif"});
  const InlineCase cases[] = {
      {"-a.tif", {"a.tif"}, nullptr},
      {"-c.tif b.tif\ta.tif", {"c.tif", "b.tif", "a.tif"}, nullptr},
      {"-  b.tif\n  a.tif   ", {"b.tif", "a.tif"}, nullptr},
      {"-a.tif a.tif", {"a.tif", "a.tif"}, nullptr},
      {"- ", {}, "  : no image file name.\n"},
      {"-\t\t", {}, "\t\t : no image file name.\n"},
  };
  for (const InlineCase &c : cases) {
    Listing l = List(dir, c.naming);
    if (c.err == nullptr) {
      ASSERT_EQ(l.run.status, 0) << c.naming << ": " << l.run.err;
      EXPECT_EQ(NamesOf(l, dir), c.names) << c.naming;
    } else {
      EXPECT_EQ(l.run.status, 1) << c.naming;
      EXPECT_EQ(l.run.err, c.err) << c.naming;
    }
  }
}

struct OptionCase {
  const char *naming;
  const char *err;
};

TEST(SliceList, ListingErrors) {
  TempDir tmp;
  std::string dir = MakeStack(tmp, {"a.tif", "b.tif"});
  std::string empty = tmp / "empty";
  mkdir(empty.c_str(), 0777);
  std::string none = tmp / "none";
  const OptionCase options[] = {
      {"--", "- : unknown sorting option.\n"},   {"--x", "-x : unknown sorting option.\n"},
      {"--rr", "-rr : unknown sorting option.\n"}, {"--nn", "-nn : unknown sorting option.\n"},
      {"---", "-- : unknown sorting option.\n"},  {"--R", "-R : unknown sorting option.\n"},
      {"--r ", "-r  : unknown sorting option.\n"},
  };
  for (const OptionCase &c : options) {
    Listing l = List(dir, c.naming);
    EXPECT_EQ(l.run.status, 1) << c.naming;
    EXPECT_EQ(l.run.err, c.err) << c.naming;
  }
  for (const char *naming : {"-", "--n", "--x"}) {
    Listing l = List(empty, naming);
    EXPECT_EQ(l.run.status, 1) << naming;
    EXPECT_EQ(l.run.err, empty + " : no image file name.\n") << naming;
    l = List(none, naming);
    EXPECT_EQ(l.run.status, 1) << naming;
    EXPECT_EQ(l.run.err, none + " : directory not open.\n") << naming;
  }
}

TEST(SliceList, NameFileErrors) {
  TempDir tmp;
  std::string dir = MakeStack(tmp, {"a.tif"});
  std::string missing = tmp / "missing.txt";
  Listing l = List(dir, missing);
  EXPECT_EQ(l.run.status, 1);
  EXPECT_EQ(l.run.err, missing + " : name file not open.\n");

  // A pipe cannot be rewound: the second pass finds no name.
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ASSERT_EQ(write(fds[1], "a.tif\n", 6), 6);
  close(fds[1]);
  std::string pipeName = "/dev/fd/" + std::to_string(fds[0]);
  l = List(dir, pipeName);
  close(fds[0]);
  EXPECT_EQ(l.run.status, 1);
  EXPECT_EQ(l.run.err, pipeName + " : missing image file name.\n");
}

TEST(SliceList, UnreadableSlicesFailWithTheReadersMessage) {
  TempDir tmp;
  std::string dir = MakeStack(tmp, {"a.tif"});
  testcommon::WriteFile(dir + "/junk.tif", "not a TIFF file");

  // Headers are read in list-building order, so the first bad name fails.
  testcommon::WriteFile(tmp / "list.txt", "a.tif\nnone.tif\njunk.tif\n");
  Listing l = List(dir, tmp / "list.txt");
  EXPECT_EQ(l.run.status, 1);
  EXPECT_EQ(l.run.err, dir + "/none.tif : file not found.\n");

  // An unknown option is only looked at after every header was read.
  l = List(dir, "--x");
  EXPECT_EQ(l.run.status, 1);
  EXPECT_EQ(l.run.err, dir + "/junk.tif : bad magic number.\n");

  // A sub-directory of a listed directory is a slice as well.
  std::string sub = tmp / "withsub";
  mkdir(sub.c_str(), 0777);
  mkdir((sub + "/inner").c_str(), 0777);
  l = List(sub, "-");
  EXPECT_EQ(l.run.status, 1);
  EXPECT_EQ(l.run.err.substr(0, sub.size() + 9), sub + "/inner : ");
}

TEST(SliceList, LongDirectoryArgumentsAndNames) {
  TempDir tmp;
  std::string dir = LongDirectory(tmp);
  ASSERT_GT(dir.size(), 1100u);
  Slice(dir + "/b.tif");
  Slice(dir + "/a.tif", 5, 4);
  Listing l = List(dir, "-");
  ASSERT_EQ(l.run.status, 0) << l.run.err;
  EXPECT_EQ(NamesOf(l, dir), (Names{"a.tif", "b.tif"}));
  EXPECT_EQ(l.nx, 5);
  EXPECT_EQ(l.ny, 4);

  std::string absent = dir + "/" + std::string(1500, 'q');
  l = List(absent, "-");
  EXPECT_EQ(l.run.err, absent + " : directory not open.\n");

  // A name longer than any line of a name file may hold, inline.
  std::string word(3000, 'n');
  l = List(dir, "-a.tif " + word);
  EXPECT_EQ(l.run.status, 1);
  EXPECT_EQ(l.run.err, dir + "/" + word + " : file not found.\n");

  // The longest word a name file line holds.
  std::string longest(1021, 'w');
  testcommon::WriteFile(tmp / "list.txt", longest);
  l = List(dir, tmp / "list.txt");
  EXPECT_EQ(l.run.status, 1);
  EXPECT_EQ(l.run.err, dir + "/" + longest + " : file not found.\n");
}

// Runs CheckSliceImages with the address space held to what the process
// uses now plus headroom bytes, so that any larger allocation fails.
RunResult ListWithLittleMemory(const std::string &dir, const std::string &naming, long headroom) {
  return RunFunction([&] {
    long pages = 0;
    FILE *statm = fopen("/proc/self/statm", "r");
    if (statm == nullptr || fscanf(statm, "%ld", &pages) != 1) _exit(99);
    fclose(statm);
    struct rlimit limit;
    limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(pages * sysconf(_SC_PAGESIZE) + headroom);
    if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(98);
    CheckSliceImages(dir.c_str(), naming.c_str(), nullptr, nullptr, nullptr, nullptr);
  });
}

TEST(SliceList, AllocationFailuresNameTheDirectory) {
  TempDir tmp;
  std::string dir = MakeStack(tmp, {"a.tif"});
  // 8 million words need 64 MB of path pointers.
  std::string many(1 + 2 * 8000000, ' ');
  many[0] = '-';
  for (size_t i = 1; i < many.size(); i += 2) many[i] = 'a';
  RunResult r = ListWithLittleMemory(dir, many, 16 << 20);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, dir + "/ : no memory for paths.\n");

  // One name of 64 MB.
  std::string huge = "-" + std::string(64 << 20, 'h');
  r = ListWithLittleMemory(dir, huge, 16 << 20);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, dir + "/ : no memory for path.\n");
}

}  // namespace
