// Helpers shared by every test area: running a program as a user does,
// scratch directories, and TIFF files written and read by libtiff, which
// serves as the independent peer of our reader and writer.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <functional>
#include <string>
#include <vector>

#include "tiff_builder.h"

namespace testcommon {

// What a finished program left behind.
struct RunResult {
  std::string out;  // standard output
  std::string err;  // standard error
  int status = -1;  // exit status, or 128 + signal when it was killed
};

// Runs a program of the suite by name (from the build's programs directory),
// with the given arguments and an empty standard input.  Inside a TEST body
// call it qualified, testcommon::Run, since the fixture has a Run of its own.
RunResult Run(const std::string &program, const std::vector<std::string> &args);

// Runs any executable by path.
RunResult RunPath(const std::string &path, const std::vector<std::string> &args);

// What a run may have beyond its arguments, for the failures of output.
// Signals keep their default actions in the program, as from a shell.
struct RunSetting {
  std::string stdoutPath;    // when set, standard output goes there (e.g. "/dev/full")
  long fileSizeLimit = -1;   // when >= 0, the file-size limit in bytes
  long memoryLimit = -1;     // when >= 0, the address-space limit in bytes
};

// Whether the programs are built with AddressSanitizer, whose shadow memory
// no address-space limit leaves room for.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitizedPrograms = true;
#else
constexpr bool kSanitizedPrograms = false;
#endif

// Runs a program of the suite under setting.  Standard error (and standard
// output unless redirected) come back through pipes, which no file-size
// limit applies to.
RunResult Run(const std::string &program, const std::vector<std::string> &args, const RunSetting &setting);

// Runs fn in a child process, as a stand-in for a program that calls a
// library function which may end the process; the result has what the child
// wrote and its exit status (0 when fn returned).
RunResult RunFunction(const std::function<void()> &fn);

// Path of a program of the suite.
std::string ProgramPath(const std::string &program);

// A fresh, empty directory under the build tree, removed with its contents
// when the object goes.
class TempDir {
 public:
  TempDir();
  // One under root instead of the build tree's scratch directory.
  explicit TempDir(const std::string &root);
  ~TempDir();
  TempDir(const TempDir &) = delete;
  TempDir &operator=(const TempDir &) = delete;
  const std::string &path() const { return path_; }
  std::string operator/(const std::string &name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

std::string ReadFile(const std::string &path);
void WriteFile(const std::string &path, const std::string &bytes);
bool FileExists(const std::string &path);

// A raster of samples, row-major, for fixtures and read-backs.
struct Image {
  int width = 0, height = 0, bits = 8;
  std::vector<uint16_t> samples;  // width * height, row 0 first
  uint16_t at(int x, int y) const { return samples[static_cast<size_t>(y) * width + x]; }
  uint16_t &at(int x, int y) { return samples[static_cast<size_t>(y) * width + x]; }
};

Image MakeImage(int width, int height, int bits, uint16_t fill = 0);

// How libtiff is asked to store a fixture.
struct TiffOptions {
  int compression = 1;       // 1 none, 5 LZW, 32773 PackBits
  int predictor = 1;         // 1 none, 2 horizontal differencing
  int fillOrder = 1;         // 1 or 2
  bool bigEndian = false;    // 'M' 'M' when true
  int rowsPerStrip = 0;      // 0: libtiff's default
  int photometric = 1;       // 0 white is zero, 1 black is zero, 3 palette
};

// Writes img with libtiff; aborts the test on any libtiff failure.
void WriteTiff(const std::string &path, const Image &img, const TiffOptions &options = {});

// A TIFF file read back by libtiff: the samples, and the colour map when
// there is one.
struct TiffRead {
  Image image;
  int photometric = -1, compression = -1;
  std::vector<uint16_t> red, green, blue;
};
TiffRead ReadTiff(const std::string &path);

// Makes a sanitizer's allocator, in the programs started from now on, report
// a refused request the way malloc does, by returning null.
inline void AllowAllocationFailure() {
  const char *old = getenv("ASAN_OPTIONS");
  setenv("ASAN_OPTIONS", (std::string(old ? old : "") + ":allocator_may_return_null=1").c_str(), 1);
}

// Standard error without the warning lines ("==...") a sanitizer adds when
// its allocator refuses a request.
inline std::string WithoutSanitizerLines(const std::string &err) {
  std::istringstream in(err);
  std::string line, out;
  while (std::getline(in, line))
    if (line.rfind("==", 0) != 0) out += line + "\n";
  return out;
}

}  // namespace testcommon
