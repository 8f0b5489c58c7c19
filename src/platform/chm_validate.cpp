// Structural checks of a compiled help file before chmlib sees it. chmlib trusts the file's
// headers: a zero block length or window size divides by zero, an unknown compression version
// leaves its decoder unset, a directory chunk that names itself as the next one loops for ever.
// Everything chmlib relies on to open the file and walk its directory is checked here, from the
// few kilobytes of headers and directory, without decompressing anything.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ascii.h"
#include "platform/chm.h"
#include "platform/codepage.h"
#include "platform/fs.h"

namespace periscans {
namespace {

// Reads `length` bytes at `offset` of the file into `out`; false when the file holds fewer.
using ReadAt = std::function<bool(uint64_t offset, size_t length, std::string* out)>;

constexpr size_t kItsfV2Length = 0x58;
constexpr size_t kItsfV3Length = 0x60;
constexpr size_t kItspLength = 0x54;
constexpr size_t kPmglHeaderLength = 0x14;
constexpr size_t kPmgiHeaderLength = 0x08;
// chmlib keeps whole directory chunks in its cache; real files use 4 KiB.
constexpr uint32_t kMaxBlockLength = 1U << 20;
// The directory is read into memory for the checks; real ones are a few hundred kilobytes.
constexpr uint64_t kMaxDirectoryLength = uint64_t{64} << 20;
constexpr size_t kControlDataLength = 0x18;
constexpr size_t kResetTableLength = 0x28;

constexpr std::string_view kResetTableName =
    "::DataSpace/Storage/MSCompressed/Transform/{7FC28940-9D31-11D0-9B27-00A0C91E9C7C}/InstanceData/"
    "ResetTable";
constexpr std::string_view kControlDataName = "::DataSpace/Storage/MSCompressed/ControlData";
constexpr std::string_view kContentName = "::DataSpace/Storage/MSCompressed/Content";

uint32_t Le32(std::string_view b, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) {
    v = (v << 8) | static_cast<unsigned char>(b[at + static_cast<size_t>(i)]);
  }
  return v;
}

uint64_t Le64(std::string_view b, size_t at) {
  return Le32(b, at) | (uint64_t{Le32(b, at + 4)} << 32);
}

// The directory's variable-length numbers: seven bits a byte, high bit set on all but the last.
bool ReadEncInt(std::string_view b, size_t* pos, size_t end, uint64_t* out) {
  uint64_t v = 0;
  for (int n = 0; n < 9; ++n) {
    if (*pos >= end) {
      return false;
    }
    const auto c = static_cast<unsigned char>(b[(*pos)++]);
    v = (v << 7) | (c & 0x7F);
    if ((c & 0x80) == 0) {
      *out = v;
      return true;
    }
  }
  return false;
}

struct Unit {
  bool found = false;
  uint64_t space = 0, start = 0, length = 0;
};

class Validator {
 public:
  Validator(ReadAt read, uint64_t size) : read_(std::move(read)), size_(size) {}

  Status Run() {
    if (Status s = Header(); !s.ok()) {
      return s;
    }
    if (Status s = Directory(); !s.ok()) {
      return s;
    }
    return Compression();
  }

 private:
  static Status Bad(std::string_view what) { return Status::Corrupt(std::string(what)); }

  bool Fits(uint64_t offset, uint64_t length) const { return offset <= size_ && length <= size_ - offset; }

  Status Header() {
    std::string h;
    if (!read_(0, kItsfV2Length, &h) || h.compare(0, 4, "ITSF") != 0) {
      return Bad("not a compiled help file");
    }
    const uint32_t version = Le32(h, 4);
    if (version != 2 && version != 3) {
      return Bad("unknown file version");
    }
    dirOffset_ = Le64(h, 0x48);
    dirLength_ = Le64(h, 0x50);
    if (!Fits(dirOffset_, dirLength_) || dirLength_ < kItspLength || dirLength_ > kMaxDirectoryLength) {
      return Bad("directory outside the file");
    }
    if (version == 3) {
      std::string v3;
      if (!read_(0, kItsfV3Length, &v3)) {
        return Bad("header cut short");
      }
      dataOffset_ = Le64(v3, 0x58);
    } else {
      dataOffset_ = dirOffset_ + dirLength_;
    }
    if (dataOffset_ > size_) {
      return Bad("content outside the file");
    }
    return Status::OK();
  }

  // The ITSP header, every chunk it counts, the PMGL chain and the PMGI index tree.
  Status Directory() {
    if (!read_(dirOffset_, static_cast<size_t>(dirLength_), &dir_)) {
      return Bad("directory cut short");
    }
    if (dir_.compare(0, 4, "ITSP") != 0 || Le32(dir_, 4) != 1 || Le32(dir_, 8) != kItspLength) {
      return Bad("damaged directory header");
    }
    blockLength_ = Le32(dir_, 0x10);
    const auto root = static_cast<int32_t>(Le32(dir_, 0x1C));
    const auto head = static_cast<int32_t>(Le32(dir_, 0x20));
    blocks_ = Le32(dir_, 0x2C);
    if (blockLength_ < kPmglHeaderLength || blockLength_ > kMaxBlockLength) {
      return Bad("bad directory chunk size");
    }
    if (blocks_ == 0 || blocks_ > (dirLength_ - kItspLength) / blockLength_) {
      return Bad("directory chunks outside the directory");
    }
    if (head < 0 || static_cast<uint64_t>(head) >= blocks_ || root < -1 ||
        (root >= 0 && static_cast<uint64_t>(root) >= blocks_)) {
      return Bad("bad directory chunk number");
    }
    // The listing: PMGL chunks from the first, each at most once.
    std::set<uint32_t> seen;
    for (int32_t chunk = head; chunk != -1;) {
      if (chunk < 0 || static_cast<uint64_t>(chunk) >= blocks_ ||
          !seen.insert(static_cast<uint32_t>(chunk)).second) {
        return Bad("directory chunks form a loop");
      }
      const std::string_view c = Chunk(static_cast<uint32_t>(chunk));
      if (c.compare(0, 4, "PMGL") != 0) {
        return Bad("damaged directory chunk");
      }
      if (Status s = ListingEntries(c); !s.ok()) {
        return s;
      }
      chunk = static_cast<int32_t>(Le32(c, 0x10));
    }
    // The index, when there is one: every child a chunk of the directory, no chunk its own
    // ancestor.
    if (root >= 0) {
      std::vector<char> state(blocks_, 0);  // 0 unseen, 1 on the path, 2 done
      return IndexTree(static_cast<uint32_t>(root), state, 0);
    }
    return Status::OK();
  }

  std::string_view Chunk(uint32_t n) const {
    return std::string_view(dir_).substr(kItspLength + uint64_t{n} * blockLength_, blockLength_);
  }

  // The entries area of a chunk: after its header, up to the free space at its end.
  bool EntryArea(std::string_view c, size_t header, size_t* end) const {
    const uint32_t free = Le32(c, 4);
    if (free > c.size() - header) {
      return false;
    }
    *end = c.size() - free;
    return true;
  }

  Status ListingEntries(std::string_view c) {
    size_t end = 0;
    if (!EntryArea(c, kPmglHeaderLength, &end)) {
      return Bad("damaged directory chunk");
    }
    size_t pos = kPmglHeaderLength;
    while (pos < end) {
      uint64_t nameLength = 0;
      if (!ReadEncInt(c, &pos, end, &nameLength) || nameLength > end - pos) {
        return Bad("damaged directory entry");
      }
      const std::string_view name = c.substr(pos, static_cast<size_t>(nameLength));
      pos += static_cast<size_t>(nameLength);
      Unit u;
      if (!ReadEncInt(c, &pos, end, &u.space) || !ReadEncInt(c, &pos, end, &u.start) ||
          !ReadEncInt(c, &pos, end, &u.length) || u.space > 1) {
        return Bad("damaged directory entry");
      }
      u.found = true;
      if (EqualsIgnoringAsciiCase(name, kResetTableName)) {
        resetTable_ = u;
      } else if (EqualsIgnoringAsciiCase(name, kControlDataName)) {
        controlData_ = u;
      } else if (EqualsIgnoringAsciiCase(name, kContentName)) {
        content_ = u;
      }
    }
    return Status::OK();
  }

  Status IndexTree(uint32_t chunk, std::vector<char>& state, int depth) {
    if (state[chunk] == 1 || depth > 64) {
      return Bad("directory index forms a loop");
    }
    if (state[chunk] == 2) {
      return Status::OK();
    }
    const std::string_view c = Chunk(chunk);
    if (c.compare(0, 4, "PMGL") == 0) {
      state[chunk] = 2;
      return Status::OK();
    }
    if (c.compare(0, 4, "PMGI") != 0) {
      return Bad("damaged directory index");
    }
    size_t end = 0;
    if (!EntryArea(c, kPmgiHeaderLength, &end)) {
      return Bad("damaged directory index");
    }
    state[chunk] = 1;
    size_t pos = kPmgiHeaderLength;
    while (pos < end) {
      uint64_t nameLength = 0;
      uint64_t child = 0;
      if (!ReadEncInt(c, &pos, end, &nameLength) || nameLength > end - pos) {
        return Bad("damaged directory index");
      }
      pos += static_cast<size_t>(nameLength);
      if (!ReadEncInt(c, &pos, end, &child) || child >= blocks_) {
        return Bad("damaged directory index");
      }
      if (Status s = IndexTree(static_cast<uint32_t>(child), state, depth + 1); !s.ok()) {
        return s;
      }
    }
    state[chunk] = 2;
    return Status::OK();
  }

  // A unit of the uncompressed section, read whole.
  bool ReadUnit(const Unit& u, size_t minimum, std::string* out) const {
    if (u.space != 0 || u.length < minimum || u.length > (uint64_t{1} << 20) || !Fits(dataOffset_, u.start) ||
        !Fits(dataOffset_ + u.start, u.length)) {
      return false;
    }
    return read_(dataOffset_ + u.start, static_cast<size_t>(u.length), out);
  }

  // chmlib decompresses only when it finds the reset table; its values and those of the control
  // data are then used as divisors and to set up the LZX decoder.
  Status Compression() {
    if (!resetTable_.found || resetTable_.space != 0) {
      return Status::OK();  // nothing compressed: chmlib reads the pages as they are
    }
    std::string table;
    std::string control;
    if (!ReadUnit(resetTable_, kResetTableLength, &table)) {
      return Bad("damaged reset table");
    }
    if (!controlData_.found || !ReadUnit(controlData_, kControlDataLength, &control)) {
      return Bad("damaged compression control data");
    }
    if (!content_.found || content_.space != 0 || !Fits(dataOffset_, content_.start) ||
        !Fits(dataOffset_ + content_.start, content_.length)) {
      return Bad("compressed content outside the file");
    }
    // Reset table: version 2, the entries inside the unit, a block length to divide by.
    const uint32_t blockCount = Le32(table, 4);
    const uint32_t entrySize = Le32(table, 8);
    const uint32_t tableOffset = Le32(table, 0xC);
    const uint64_t blockLength = Le64(table, 0x20);
    if (Le32(table, 0) != 2 || entrySize != 8 || blockLength == 0 || tableOffset > table.size() ||
        uint64_t{blockCount} * entrySize > table.size() - tableOffset) {
      return Bad("damaged reset table");
    }
    // Control data: "LZXC", version 1 or 2 (2 counts in units of 32 KiB, in chmlib's 32-bit
    // arithmetic), a window of 32 KiB to 2 MiB, a reset interval of whole half-windows.
    if (control.compare(4, 4, "LZXC") != 0) {
      return Bad("unknown compression");
    }
    const uint32_t version = Le32(control, 8);
    uint32_t resetInterval = Le32(control, 0xC);
    uint32_t windowSize = Le32(control, 0x10);
    const uint32_t windowsPerReset = Le32(control, 0x14);
    if (version != 1 && version != 2) {
      return Bad("unknown compression version");
    }
    if (version == 2) {
      resetInterval *= 0x8000U;
      windowSize *= 0x8000U;
    }
    const bool powerOfTwo = windowSize != 0 && (windowSize & (windowSize - 1)) == 0;
    if (!powerOfTwo || windowSize < (1U << 15) || windowSize > (1U << 21)) {
      return Bad("bad compression window");
    }
    const uint32_t half = windowSize / 2;
    if (resetInterval == 0 || resetInterval % half != 0 || windowsPerReset == 0 ||
        (resetInterval / half) * windowsPerReset == 0) {
      return Bad("bad compression reset interval");
    }
    return Status::OK();
  }

  ReadAt read_;
  uint64_t size_;
  uint64_t dirOffset_ = 0, dirLength_ = 0, dataOffset_ = 0;
  uint32_t blockLength_ = 0;
  uint64_t blocks_ = 0;
  std::string dir_;
  Unit resetTable_, controlData_, content_;
};

}  // namespace

Status ValidateChmImage(std::string_view bytes) {
  auto read = [bytes](uint64_t offset, size_t length, std::string* out) {
    if (offset > bytes.size() || length > bytes.size() - offset) {
      return false;
    }
    out->assign(bytes.substr(static_cast<size_t>(offset), length));
    return true;
  };
  return Validator(read, bytes.size()).Run();
}

Status ChmUnpacker::UnpackNative(const std::string& native_chm, const std::string& native_dest) {
  return Unpack(Utf8ToCp1251(native_chm), Utf8ToCp1251(native_dest));
}

Status ValidateChmFile(const std::string& program_path) {
  return ValidateNativeChmFile(ResolvePath(program_path).native);
}

Status ValidateNativeChmFile(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    return errno == ENOENT || errno == ENOTDIR ? Status::NotFound(path) : Status::IOError(path);
  }
  // Only a regular file: chmlib would wait for ever on a FIFO.
  if (!S_ISREG(st.st_mode)) {
    return Status::Corrupt(path + ": not a regular file");
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    return Status::IOError(path + ": " + std::strerror(errno));
  }
  struct stat opened {};
  if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
    ::close(fd);
    return Status::Corrupt(path + ": not a regular file");
  }
  auto read = [fd](uint64_t offset, size_t length, std::string* out) {
    out->resize(length);
    size_t done = 0;
    while (done < length) {
      const ssize_t n = ::pread(fd, out->data() + done, length - done, static_cast<off_t>(offset + done));
      if (n < 0 && errno == EINTR) {
        continue;
      }
      if (n <= 0) {
        return false;
      }
      done += static_cast<size_t>(n);
    }
    return true;
  };
  Status s = Validator(read, static_cast<uint64_t>(opened.st_size)).Run();
  ::close(fd);
  if (!s.ok()) {
    return Status::Corrupt(path + ": " + s.message());
  }
  return s;
}

}  // namespace periscans
