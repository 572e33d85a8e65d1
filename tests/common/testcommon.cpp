/*
 * Test support: running programs and in-process functions in child processes, temporary
 * directories, whole-file I/O, and writing and reading TIFF images through libtiff. Run and
 * RunPath fork, send standard output and standard error to files in a scratch directory, and wait.
 * The Run overload with a RunSetting uses pipes, an optional standard output file and resource
 * limits instead. Failures of the helpers themselves throw std::runtime_error through Fail.
 */
#include "testcommon.h"

#include <fcntl.h>
#include <ftw.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <tiffio.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <utility>

namespace testcommon {

namespace {

[[noreturn]] void Fail(const std::string &what) { throw std::runtime_error(what); }

std::string TmpRoot() {
  // mkdir's result is ignored, so a root that already exists is fine.
  std::string root = TEST_TMP_DIR;
  mkdir(root.c_str(), 0777);
  return root;
}

// Called by nftw; FTW_DEPTH delivers a directory's contents before the directory itself, so remove
// finds each directory empty.
int RemoveEntry(const char *path, const struct stat *, int, struct FTW *) { return remove(path); }

}  // namespace

std::string ProgramPath(const std::string &program) { return std::string(PROGRAM_DIR) + "/" + program; }

RunResult Run(const std::string &program, const std::vector<std::string> &args) {
  return RunPath(ProgramPath(program), args);
}

namespace {

// In a child process: becomes the program, or ends with status 127.
[[noreturn]] void Exec(const std::string &path, const std::vector<std::string> &args) {
  // argv[0] is the program path. If execv returns, the child ends with 127, which the caller sees
  // as the exit status.
  std::vector<char *> argv;
  argv.push_back(const_cast<char *>(path.c_str()));
  for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
  argv.push_back(nullptr);
  execv(path.c_str(), argv.data());
  _exit(127);
}

// Runs child in a forked process with standard output and standard error
// going to files, and collects them with the exit status.
RunResult InChild(const std::function<void()> &child) {
  // The scratch directory lives until after the parent has read both files; its destructor removes
  // them.
  TempDir scratch;
  std::string outPath = scratch / "stdout", errPath = scratch / "stderr";
  // Flushing before fork keeps buffered parent output from being written a second time by the
  // child.
  fflush(stdout);
  fflush(stderr);
  pid_t pid = fork();
  if (pid < 0) Fail("fork failed");
  if (pid == 0) {
    int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    // Status 126 marks a failure to set up the child's files, as distinct from the program's own
    // statuses.
    if (out < 0 || err < 0) _exit(126);
    dup2(out, 1);
    dup2(err, 2);
    child();
    fflush(stdout);
    fflush(stderr);
    // _exit skips the atexit handlers and static destructors the child inherited from the parent.
    _exit(0);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) < 0) Fail("waitpid failed");
  RunResult r;
  r.out = ReadFile(outPath);
  r.err = ReadFile(errPath);
  // A program killed by a signal reports 128 plus the signal number, so SIGKILL (9) gives 137.
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return r;
}

}  // namespace

RunResult RunPath(const std::string &path, const std::vector<std::string> &args) {
  return InChild([&] {
    // Standard input comes from /dev/null, so a program that reads it sees end of file at once.
    int in = open("/dev/null", O_RDONLY);
    if (in < 0) _exit(126);
    dup2(in, 0);
    Exec(path, args);
  });
}

RunResult RunFunction(const std::function<void()> &fn) { return InChild(fn); }

RunResult Run(const std::string &program, const std::vector<std::string> &args, const RunSetting &setting) {
  const std::string path = ProgramPath(program);
  int outPipe[2], errPipe[2];
  if (pipe(outPipe) != 0 || pipe(errPipe) != 0) Fail("pipe failed");
  fflush(stdout);
  fflush(stderr);
  pid_t pid = fork();
  if (pid < 0) Fail("fork failed");
  if (pid == 0) {
    int in = open("/dev/null", O_RDONLY);
    // Opened without O_CREAT, so a stdoutPath must already exist.
    int out = setting.stdoutPath.empty() ? outPipe[1] : open(setting.stdoutPath.c_str(), O_WRONLY);
    if (in < 0 || out < 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(errPipe[1], 2);
    close(outPipe[0]);
    close(errPipe[0]);
    // Dispositions set to ignore survive exec, so they are reset to default; exceeding the
    // file-size limit then raises SIGXFSZ and ends the program.
    for (int sig : {SIGXFSZ, SIGINT, SIGTERM, SIGHUP, SIGPIPE}) signal(sig, SIG_DFL);
    // A negative limit means none. RLIMIT_AS caps the address space, and the soft and hard limits
    // are both set to the same value.
    const std::pair<int, long> limits[] = {{RLIMIT_FSIZE, setting.fileSizeLimit}, {RLIMIT_AS, setting.memoryLimit}};
    for (const auto &[resource, bytes] : limits) {
      if (bytes < 0) continue;
      struct rlimit limit;
      limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(bytes);
      if (setrlimit(resource, &limit) != 0) _exit(126);
    }
    Exec(path, args);
  }
  // The parent closes its write ends; otherwise read would never see end of file once the child
  // exits.
  close(outPipe[1]);
  close(errPipe[1]);
  RunResult r;
  // Polling both pipes keeps the child from blocking on one full pipe while the parent waits on
  // the other.
  struct pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  std::string *into[2] = {&r.out, &r.err};
  int open = 2;
  while (open > 0) {
    if (poll(fds, 2, -1) < 0) Fail("poll failed");
    for (int k = 0; k < 2; ++k) {
      if (fds[k].fd < 0 || fds[k].revents == 0) continue;
      char buffer[4096];
      ssize_t n = read(fds[k].fd, buffer, sizeof buffer);
      if (n > 0) {
        into[k]->append(buffer, static_cast<size_t>(n));
      } else {
        close(fds[k].fd);
        fds[k].fd = -1;
        --open;
      }
    }
  }
  int status = 0;
  // The child is reaped only after both pipes have closed, which follows from the child's exit.
  if (waitpid(pid, &status, 0) < 0) Fail("waitpid failed");
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return r;
}

TempDir::TempDir() : TempDir(TmpRoot()) {}

TempDir::TempDir(const std::string &root) {
  // mkdtemp replaces the XXXXXX with a unique suffix and creates the directory.
  std::string pattern = root + "/t-XXXXXX";
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  if (mkdtemp(buf.data()) == nullptr) Fail("mkdtemp failed");
  path_ = buf.data();
}

// FTW_PHYS removes symbolic links themselves instead of following them; 16 is the most directories
// nftw keeps open at once.
TempDir::~TempDir() { nftw(path_.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS); }

std::string ReadFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) Fail("cannot read " + path);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const std::string &path, const std::string &bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // The stream state is checked after the write, so a failed open or a failed write both throw.
  if (!out) Fail("cannot write " + path);
}

bool FileExists(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

Image MakeImage(int width, int height, int bits, uint16_t fill) {
  Image img;
  img.width = width;
  img.height = height;
  img.bits = bits;
  img.samples.assign(static_cast<size_t>(width) * height, fill);
  return img;
}

void WriteTiff(const std::string &path, const Image &img, const TiffOptions &o) {
  TIFF *tif = TIFFOpen(path.c_str(), o.bigEndian ? "wb" : "wl");
  if (tif == nullptr) Fail("libtiff cannot create " + path);
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(img.width));
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(img.height));
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, static_cast<uint16_t>(img.bits));
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, static_cast<uint16_t>(1));
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, static_cast<uint16_t>(PLANARCONFIG_CONTIG));
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, static_cast<uint16_t>(o.photometric));
  TIFFSetField(tif, TIFFTAG_COMPRESSION, static_cast<uint16_t>(o.compression));
  TIFFSetField(tif, TIFFTAG_FILLORDER, static_cast<uint16_t>(o.fillOrder));
  if (o.predictor != 1) TIFFSetField(tif, TIFFTAG_PREDICTOR, static_cast<uint16_t>(o.predictor));
  if (o.photometric == PHOTOMETRIC_PALETTE) {
    size_t n = size_t{1} << img.bits;
    std::vector<uint16_t> r(n), g(n), b(n);
    // A grey ramp over 2^bits entries from 0 to 65535; for 2 bits: 0, 21845, 43690, 65535. The
    // guard avoids dividing by zero when there is only one entry.
    for (size_t i = 0; i < n; ++i) r[i] = g[i] = b[i] = static_cast<uint16_t>(i * 65535 / (n - 1 ? n - 1 : 1));
    TIFFSetField(tif, TIFFTAG_COLORMAP, r.data(), g.data(), b.data());
  }
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP,
               static_cast<uint32_t>(o.rowsPerStrip > 0 ? o.rowsPerStrip : TIFFDefaultStripSize(tif, 0)));
  tmsize_t rowBytes = TIFFScanlineSize(tif);
  std::vector<unsigned char> line(static_cast<size_t>(rowBytes) + 2);
  for (int y = 0; y < img.height; ++y) {
    // The row is cleared each time because sub-byte samples are ORed into it.
    std::fill(line.begin(), line.end(), 0);
    for (int x = 0; x < img.width; ++x) {
      uint16_t v = img.at(x, y);
      if (img.bits == 8) {
        line[x] = static_cast<unsigned char>(v);
      } else if (img.bits == 16) {
        memcpy(&line[2 * static_cast<size_t>(x)], &v, 2);  // native order; libtiff swaps
      } else {
        // Packs samples most significant bit first. For 2 bits, x = 1 and v = 3, bits 2 and 3 of
        // byte 0 are set, giving 0x30.
        for (int b = 0; b < img.bits; ++b) {
          size_t bit = static_cast<size_t>(x) * img.bits + b;
          if (v >> (img.bits - 1 - b) & 1) line[bit / 8] |= static_cast<unsigned char>(0x80 >> (bit % 8));
        }
      }
    }
    if (TIFFWriteScanline(tif, line.data(), static_cast<uint32_t>(y), 0) < 0) Fail("libtiff cannot write " + path);
  }
  TIFFClose(tif);
}

TiffRead ReadTiff(const std::string &path) {
  TIFF *tif = TIFFOpen(path.c_str(), "r");
  if (tif == nullptr) Fail("libtiff cannot open " + path);
  TiffRead r;
  uint32_t w = 0, h = 0;
  // These starting values stand in when a tag is absent; bits and compression also take libtiff's
  // defaults.
  uint16_t bits = 1, photometric = 0, compression = 1;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
  TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
  r.photometric = photometric;
  r.compression = compression;
  r.image = MakeImage(static_cast<int>(w), static_cast<int>(h), bits);
  uint16_t *cr, *cg, *cb;
  if (photometric == PHOTOMETRIC_PALETTE && TIFFGetField(tif, TIFFTAG_COLORMAP, &cr, &cg, &cb)) {
    // The colour map has 2^bits entries per channel.
    size_t n = size_t{1} << bits;
    r.red.assign(cr, cr + n);
    r.green.assign(cg, cg + n);
    r.blue.assign(cb, cb + n);
  }
  std::vector<unsigned char> line(static_cast<size_t>(TIFFScanlineSize(tif)) + 2);
  for (uint32_t y = 0; y < h; ++y) {
    if (TIFFReadScanline(tif, line.data(), y, 0) < 0) Fail("libtiff cannot read " + path);
    for (uint32_t x = 0; x < w; ++x) {
      uint16_t v = 0;
      if (bits == 8) {
        v = line[x];
      } else if (bits == 16) {
        memcpy(&v, &line[2 * static_cast<size_t>(x)], 2);
      } else {
        for (int b = 0; b < bits; ++b) {
          size_t bit = static_cast<size_t>(x) * bits + b;
          // The reverse of WriteTiff's packing: the sample is assembled from the most significant
          // bit down.
          v = static_cast<uint16_t>(v << 1 | (line[bit / 8] >> (7 - bit % 8) & 1));
        }
      }
      r.image.at(static_cast<int>(x), static_cast<int>(y)) = v;
    }
  }
  TIFFClose(tif);
  return r;
}

}  // namespace testcommon
