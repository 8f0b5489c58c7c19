/*
 * Tests the registry store that OpenFileRegistry keeps in a REGEDIT4 text file, checking both what
 * the calls return and the exact text left on disk. The fixture opens a store on a path where no
 * file exists yet; the tests then change the file through that store, through a second one, or
 * directly with a stream, and read it back with Query or Slurp. Since the file is replaced under
 * an open store, the results hold only if the store goes by the file's present content, not by
 * what it read earlier. Several tests fork, so that other processes write to the same file or stop
 * halfway. The last test checks how environment variables choose the default path.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "platform/fs.h"
#include "platform/registry.h"
#include "temp_dir.h"

namespace periscans {
namespace {

using testing::Slurp;
using testing::TempDir;

constexpr const char* kSettings = "Software\\Periscans\\Foliant\\Settings";
// A write to an empty registry gives the parents headers of their own, each followed by a blank
// line. The last header ends with a single line end, so a test can append a value line and the
// closing blank line.
constexpr const char* kSettingsHeaders =
    "REGEDIT4\n\n"
    "[HKEY_CURRENT_USER\\Software]\n\n"
    "[HKEY_CURRENT_USER\\Software\\Periscans]\n\n"
    "[HKEY_CURRENT_USER\\Software\\Periscans\\Foliant]\n\n"
    "[HKEY_CURRENT_USER\\Software\\Periscans\\Foliant\\Settings]\n";

// "k\k\...": `depth` names of `length` bytes.
std::string DeepKey(size_t depth, size_t length) {
  std::string key;
  for (size_t i = 0; i < depth; ++i) {
    if (i > 0) {
      key += '\\';
    }
    // The letter changes with the level and starts again after 26, so neighbouring names differ:
    // DeepKey(3, 2) is "aa\bb\cc".
    key += std::string(length, static_cast<char>('a' + i % 26));
  }
  return key;
}

// Folds any failure into nullopt, so a missing key, a missing value and a value above the 1 MiB
// limit look alike; tests that care which it was call QueryValue themselves. An empty result never
// equals a RegValue, so EXPECT_EQ against a value also checks that it was found.
std::optional<RegValue> Query(RegistryStore& reg, std::string_view key, std::string_view name) {
  RegValue v;
  if (!reg.QueryValue(key, name, 1 << 20, &v).ok()) {
    return std::nullopt;
  }
  return v;
}

// The member order matters: path is built from dir and reg from path, and destruction runs in
// reverse, so the store goes before its folder.
struct RegistryFile : ::testing::Test {
  TempDir dir;
  std::string path = dir / "registry.reg";
  std::unique_ptr<RegistryStore> reg = OpenFileRegistry(path);
};

TEST_F(RegistryFile, EveryValueTypeRoundTripsThroughItsExactText) {
  // Only offsets 0, 16, 17 and 23 are nonzero, so a byte lost or moved in the hex text would show.
  std::string logfont(32, '\0');
  logfont[0] = 0x10;
  logfont[16] = static_cast<char>(0xBC);
  logfont[17] = 0x02;
  logfont[23] = static_cast<char>(0xCC);
  // Pairs a value with the one line it must become. Text stays quoted while it is printable ASCII;
  // a tab, a NUL or a high byte turns the whole string into hex(1), which also keeps "ab" and
  // "ab\0" distinct. A dword that is not four bytes long falls back to hex(4). Names follow
  // another rule: high bytes stay raw inside the quotes, and the empty name is written as @.
  struct Case {
    std::string name;
    RegValue value;
    std::string line;
  } cases[] = {
      {"Journals", RegValue::Sz("/home/u/Journals/*"), "\"Journals\"=\"/home/u/Journals/*\""},
      {"Toolbar", RegValue::Sz("01"), "\"Toolbar\"=\"01\""},
      {"Escaped", RegValue::Sz("C:\\a \"b\""), "\"Escaped\"=\"C:\\\\a \\\"b\\\"\""},
      {"Empty", RegValue::Sz(""), "\"Empty\"=\"\""},
      {"Cyrillic", RegValue::Sz("\xCD\xE0\xE7\xE0\xE4"), "\"Cyrillic\"=hex(1):cd,e0,e7,e0,e4"},
      {"Terminated", RegValue::Sz(std::string("ab\0", 3)), "\"Terminated\"=hex(1):61,62,00"},
      {"Tab", RegValue::Sz("a\tb"), "\"Tab\"=hex(1):61,09,62"},
      {"NumNameJournals", RegValue::Dword(5), "\"NumNameJournals\"=dword:00000005"},
      {"Big", RegValue::Dword(0xDEADBEEF), "\"Big\"=dword:deadbeef"},
      {"LogFont_1", RegValue::Binary(logfont),
       "\"LogFont_1\"=hex:10,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,bc,02,00,00,00,00,00,cc,"
       "00,00,00,00,00,00,00,00"},
      {"NoBytes", RegValue::Binary(""), "\"NoBytes\"=hex:"},
      {"NameJournals", RegValue::MultiSz(std::string("a\0b\0\0\0", 6)),
       "\"NameJournals\"=hex(7):61,00,62,00,00,00"},
      {"ShortDword", RegValue{RegType::kDword, "abc"}, "\"ShortDword\"=hex(4):61,62,63"},
      {"", RegValue::Sz("default"), "@=\"default\""},
      {"we\"ird\\name", RegValue::Dword(1), "\"we\\\"ird\\\\name\"=dword:00000001"},
      {"\xC8\xEC\xFF", RegValue::Sz("x"), "\"\xC8\xEC\xFF\"=\"x\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    ::unlink(path.c_str());
    // The file has just been removed, so a value the store remembered from the previous case would
    // turn up as an extra line in the comparison below.
    ASSERT_TRUE(reg->SetValue(kSettings, c.name, c.value).ok());
    const std::string text = std::string(kSettingsHeaders) + c.line + "\n\n";
    EXPECT_EQ(Slurp(path), text);
    // Read back by a second store, and from the text written by hand.
    EXPECT_EQ(Query(*OpenFileRegistry(path), kSettings, c.name), c.value);
    ::unlink(path.c_str());
    std::ofstream(path, std::ios::binary) << text;
    EXPECT_EQ(Query(*reg, kSettings, c.name), c.value);
  }
}

// Keys sort name by name, not as whole strings: a space (0x20) is below a backslash (0x5C), so a
// plain string order would put "Software\A b" between "Software\A" and its subkey "Software\A\C".
// Values sort without regard to case: "x" comes before "Y", although the byte of 'Y' is the
// smaller one.
TEST_F(RegistryFile, KeysAreWrittenParentFirstAndValuesByName) {
  ASSERT_TRUE(reg->SetValue("Software\\B", "z", RegValue::Dword(1)).ok());
  ASSERT_TRUE(reg->SetValue("Software\\A b", "x", RegValue::Sz("1")).ok());
  ASSERT_TRUE(reg->SetValue("Software\\A", "Y", RegValue::Sz("2")).ok());
  ASSERT_TRUE(reg->SetValue("Software\\A", "x", RegValue::Sz("3")).ok());
  ASSERT_TRUE(reg->CreateKey("Software\\A\\C").ok());
  EXPECT_EQ(Slurp(path),
            "REGEDIT4\n\n"
            "[HKEY_CURRENT_USER\\Software]\n\n"
            "[HKEY_CURRENT_USER\\Software\\A]\n\"x\"=\"3\"\n\"Y\"=\"2\"\n\n"
            "[HKEY_CURRENT_USER\\Software\\A\\C]\n\n"
            "[HKEY_CURRENT_USER\\Software\\A b]\n\"x\"=\"1\"\n\n"
            "[HKEY_CURRENT_USER\\Software\\B]\n\"z\"=dword:00000001\n\n");
}

// Covers forms that the reader takes but the writer does not produce: CR LF line ends, lists
// continued after a backslash, indented comments, spaces around the equals sign, an upper-case
// type name and a dword of fewer than eight digits.
TEST_F(RegistryFile, ReaderAcceptsContinuationsCommentsAndCrLf) {
  std::ofstream(path, std::ios::binary) << "REGEDIT4\r\n\r\n; written by hand\r\n"
                                           "[HKEY_CURRENT_USER\\Software\\Periscans\\Foliant\\Settings]\r\n"
                                           "\"NameFont\"=hex(7):4d,73,00,\\\r\n"
                                           "  41,42,00,\\\r\n"
                                           "  00,00\r\n"
                                           "  ; a comment\r\n"
                                           "\"Count\" = DWORD:0000000A\r\n"
                                           "\"Count\"=dword:b\r\n"
                                           "\"Blob\"=hex:FF,0a\r\n";
  // The three continued lines join into one list of 3 + 3 + 2 = 8 bytes.
  EXPECT_EQ(Query(*reg, kSettings, "NameFont"), RegValue::MultiSz(std::string("Ms\0AB\0\0\0", 8)));
  EXPECT_EQ(Query(*reg, kSettings, "count"), RegValue::Dword(11));  // the later line wins
  EXPECT_EQ(Query(*reg, kSettings, "Blob"), RegValue::Binary("\xFF\n"));
  // Parents named only through their subkeys exist.
  std::vector<std::string> subkeys;
  ASSERT_TRUE(reg->ListKey("Software\\Periscans", &subkeys, nullptr).ok());
  EXPECT_EQ(subkeys, std::vector<std::string>{"Foliant"});
}

// Writing under another spelling replaces the data but not the name, for keys and values alike, so
// the file ends with "NameFont" holding "b" and with no second entry. CreateKey on a key that
// exists succeeds and leaves its values alone.
TEST_F(RegistryFile, NamesCompareCaseInsensitivelyAndKeepTheirFirstSpelling) {
  ASSERT_TRUE(reg->SetValue("Software\\Periscans", "NameFont", RegValue::Sz("a")).ok());
  ASSERT_TRUE(reg->SetValue("SOFTWARE\\periscans", "NAMEFONT", RegValue::Sz("b")).ok());
  ASSERT_TRUE(reg->CreateKey("software\\PERISCANS").ok());
  EXPECT_TRUE(reg->OpenKey("sOfTwArE\\pErIsCaNs").ok());
  EXPECT_EQ(Query(*reg, "software\\periscans", "namefont"), RegValue::Sz("b"));
  std::vector<std::string> subkeys, values;
  ASSERT_TRUE(reg->ListKey("SOFTWARE", &subkeys, nullptr).ok());
  EXPECT_EQ(subkeys, std::vector<std::string>{"Periscans"});
  ASSERT_TRUE(reg->ListKey("Software\\Periscans", nullptr, &values).ok());
  EXPECT_EQ(values, std::vector<std::string>{"NameFont"});
  EXPECT_EQ(Slurp(path),
            "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software]\n\n"
            "[HKEY_CURRENT_USER\\Software\\Periscans]\n\"NameFont\"=\"b\"\n\n");
}

TEST_F(RegistryFile, DeletingAKeyWithSubkeysFails) {
  ASSERT_TRUE(
      reg->SetValue("Software\\Periscans\\Periscans\\Settings", "PreviewPages", RegValue::Dword(0)).ok());
  ASSERT_TRUE(reg->SetValue("Software\\Periscans\\Periscans", "v", RegValue::Dword(0)).ok());
  const std::string before = Slurp(path);
  // A subkey blocks the deletion and the file stays byte for byte the same. Values do not block
  // it: the same key goes below, with "v" still in it, once its subkey is gone.
  EXPECT_TRUE(reg->DeleteKey("Software\\Periscans\\Periscans").IsInvalidArgument());
  EXPECT_EQ(Slurp(path), before);
  EXPECT_TRUE(reg->DeleteKey("software\\periscans\\periscans\\SETTINGS").ok());
  EXPECT_TRUE(reg->OpenKey("Software\\Periscans\\Periscans\\Settings").IsNotFound());
  EXPECT_TRUE(reg->DeleteKey("Software\\Periscans\\Periscans").ok());
  EXPECT_TRUE(reg->DeleteKey("Software\\Periscans\\Periscans").IsNotFound());
  EXPECT_TRUE(reg->OpenKey("Software\\Periscans").ok());
  // Here the key exists without the value, and on the next line the key itself is missing; both
  // give NotFound.
  EXPECT_TRUE(reg->DeleteValue("Software\\Periscans", "v").IsNotFound());
  EXPECT_TRUE(reg->DeleteValue("Software\\Nothing", "v").IsNotFound());
}

TEST_F(RegistryFile, DeleteValueRemovesOnlyThatValue) {
  ASSERT_TRUE(reg->SetValue("Software\\P", "a", RegValue::Sz("1")).ok());
  ASSERT_TRUE(reg->SetValue("Software\\P", "b", RegValue::Sz("2")).ok());
  ASSERT_TRUE(reg->DeleteValue("Software\\P", "A").ok());
  EXPECT_FALSE(Query(*reg, "Software\\P", "a"));
  EXPECT_EQ(Query(*reg, "Software\\P", "b"), RegValue::Sz("2"));
}

// The size needed for a string counts a terminating zero that the stored bytes may lack: "abc" and
// "abc\0" both need 4, and the empty string needs 1. Dwords and binary data need just their own
// length.
TEST_F(RegistryFile, QueryHonoursTheCallersBufferSize) {
  struct Case {
    RegValue value;
    size_t needed;
  } cases[] = {
      {RegValue::Sz("abc"), 4},  // room for the added terminator
      {RegValue::Sz(std::string("abc\0", 4)), 4},
      {RegValue::Sz(""), 1},
      {RegValue::MultiSz(std::string("a\0\0\0", 4)), 4},
      {RegValue::Dword(7), 4},
      {RegValue::Binary(std::string(32, 'x')), 32},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(reg->SetValue("Software\\P", "v", c.value).ok());
    // A recognisable value shows that a call refused for size leaves the output as it was.
    RegValue out = RegValue::Sz("untouched");
    EXPECT_TRUE(reg->QueryValue("Software\\P", "v", c.needed - 1, &out).IsBufferTooSmall());
    EXPECT_EQ(out, RegValue::Sz("untouched"));
    ASSERT_TRUE(reg->QueryValue("Software\\P", "v", c.needed, &out).ok());
    // The terminator counts only towards the size: "abc" needs room for 4 bytes but comes back as
    // the 3 that were stored.
    EXPECT_EQ(out, c.value);
  }
  EXPECT_TRUE(reg->QueryValue("Software\\P", "missing", 100, nullptr).IsNotFound());
  EXPECT_TRUE(reg->QueryValue("Software\\Q", "v", 100, nullptr).IsNotFound());
}

TEST_F(RegistryFile, UnreadableFileReadsAsEmptyAndIsKeptAsBad) {
  // One bad line spoils the whole file. Many of these hold a valid Software header, yet the key
  // must not be found. The last entry is built with its length, 13, because it contains a NUL that
  // would otherwise end it early.
  const std::string cases[] = {
      "garbage",
      "REGEDIT5\n\n[HKEY_CURRENT_USER\\Software]\n",
      "REGEDIT4\n\n\"early\"=\"value before any key\"\n",
      "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software]\n",
      "REGEDIT4\n\n[HKEY_CURRENT_USER]\n\"x\"=\"y\"\n",
      "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\\\P]\n",
      "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\n",
      "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software]\n\"n\"=hex:zz\n",
      "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software]\n\"n\"=hex:100\n",
      "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software]\n\"n\"=dword:123456789\n",
      "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software]\n\"n\"=\"unterminated\n",
      "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software]\n\"n\"=\"bad \\n escape\"\n",
      "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software]\n\"n\"=\"x\" trailing\n",
      "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software]\n\"n\"=hex(zz):00\n",
      "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software]\n\"n\"=text\n",
      "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software]\n\"n\"=hex:00,\\\n;comment\n",
      // Cut off: a list continued past the end, a last value line without its line end.
      "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software]\n\"n\"=hex(7):61,00,\\\n",
      "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software]\n\"n\"=hex(7):61,00,\\",
      "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software]\n\"n\"=hex(7):61,00,\\\n  62,0",
      "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software]\n\"n\"=dword:0000",
      "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software]\n\"n\"=\"complete\"\r",
      // Deeper than 512 levels, or a name longer than 255 bytes.
      "REGEDIT4\n\n[HKEY_CURRENT_USER\\" + DeepKey(513, 1) + "]\n",
      "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\" + std::string(256, 'n') + "]\n",
      std::string("REGEDIT4\n\0\xFF\xFE[", 13),
  };
  for (const auto& bytes : cases) {
    SCOPED_TRACE(bytes);
    ::unlink(path.c_str());
    ::unlink((path + ".bad").c_str());
    // With the previous copy gone too, this damage is kept as plain ".bad"; a copy still there
    // would push it to ".bad.1".
    std::ofstream(path, std::ios::binary) << bytes;
    EXPECT_TRUE(reg->OpenKey("Software").IsNotFound());
    std::vector<std::string> subkeys;
    EXPECT_TRUE(reg->ListKey("Software", &subkeys, nullptr).IsNotFound());
    EXPECT_FALSE(PathExists(path + ".bad"));  // reading changes nothing
    EXPECT_EQ(Slurp(path), bytes);

    // The first write sets the damaged bytes aside and starts from an empty registry; nothing is
    // salvaged from the readable lines.
    ASSERT_TRUE(reg->SetValue("Software", "new", RegValue::Dword(1)).ok());
    EXPECT_EQ(Slurp(path + ".bad"), bytes);
    EXPECT_EQ(Slurp(path), "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software]\n\"new\"=dword:00000001\n\n");
  }
}

// Windows' own limits hold: 512 levels of names up to 255 bytes are a registry, one more level or
// byte is damage. The deepest, longest key reads, and a write gives back a file of the same
// size: nothing grows with the square of the depth.
TEST_F(RegistryFile, KeyDepthAndNameLimits) {
  // 512 names of 255 bytes and 511 separators make a key of 131,071 bytes.
  const std::string deepest = DeepKey(512, 255);
  const std::string text = "REGEDIT4\n\n[HKEY_CURRENT_USER\\" + deepest + "]\n\"v\"=dword:00000001\n\n";
  std::ofstream(path, std::ios::binary) << text;
  EXPECT_EQ(Query(*reg, deepest, "v"), RegValue::Dword(1));
  // Its parents exist through it.
  const std::string parent = deepest.substr(0, deepest.rfind('\\'));
  EXPECT_TRUE(reg->OpenKey(parent).ok());
  std::vector<std::string> subkeys;
  ASSERT_TRUE(reg->ListKey(parent, &subkeys, nullptr).ok());
  EXPECT_EQ(subkeys, std::vector<std::string>{deepest.substr(deepest.rfind('\\') + 1)});
  ASSERT_TRUE(reg->SetValue(deepest, "w", RegValue::Dword(2)).ok());
  // The new value line takes 19 bytes. Parents known only through their subkey must therefore get
  // no headers in the rewrite: the shortest header would already exceed the 64 bytes allowed, and
  // all of them together would come to over 33 MB.
  EXPECT_LT(Slurp(path).size(), text.size() + 64);
  EXPECT_FALSE(PathExists(path + ".bad"));
  // Deleting the only key that names them leaves its parents.
  ASSERT_TRUE(reg->DeleteKey(deepest).ok());
  EXPECT_TRUE(reg->OpenKey(parent).ok());
  EXPECT_TRUE(reg->OpenKey(deepest).IsNotFound());

  // Each key breaks one limit by one: 513 levels, or a name of 256 bytes. Writes refuse it as
  // invalid, even SetValues with no values to set, while OpenKey just reports that there is no
  // such key.
  for (const std::string& key : {DeepKey(513, 1), "Software\\" + std::string(256, 'n')}) {
    EXPECT_TRUE(reg->CreateKey(key).IsInvalidArgument());
    EXPECT_TRUE(reg->SetValue(key, "v", RegValue::Dword(1)).IsInvalidArgument());
    EXPECT_TRUE(reg->SetValues(key, {}).IsInvalidArgument());
    EXPECT_TRUE(reg->OpenKey(key).IsNotFound());
  }
  EXPECT_TRUE(reg->CreateKey("Software\\" + std::string(255, 'n')).ok());
}

// A damaged file is never replaced silently: each replacement keeps a copy under a new name and
// tells the observer once.
TEST_F(RegistryFile, EachDamagedFileIsKeptUnderItsOwnNameAndReported) {
  // Declared before the store because the observer holds a reference to it.
  std::vector<std::pair<std::string, std::string>> told;
  auto observed = OpenFileRegistry(
      path, [&](const std::string& file, const std::string& copy) { told.emplace_back(file, copy); });
  const std::string damage[] = {"first damage", "REGEDIT4\n\n[HKEY_CURRENT_USER\\S]\n\"cut\"=hex:01,\\\n"};
  for (const std::string& bytes : damage) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    // The second damage has an intact header for S and a list cut short, and still reads as empty.
    // Reading must not call the observer, or more than two reports would be collected.
    EXPECT_TRUE(observed->QueryValue("S", "cut", 100, nullptr).IsNotFound());
    ASSERT_TRUE(observed->SetValue("Software", "v", RegValue::Dword(1)).ok());
    ASSERT_TRUE(observed->SetValue("Software", "w", RegValue::Dword(2)).ok());  // the file is good now
  }
  EXPECT_EQ(told, (std::vector<std::pair<std::string, std::string>>{{path, path + ".bad"},
                                                                    {path, path + ".bad.1"}}));
  EXPECT_EQ(Slurp(path + ".bad"), damage[0]);
  EXPECT_EQ(Slurp(path + ".bad.1"), damage[1]);
}

TEST_F(RegistryFile, ALinkedPrivateFileStaysALinkAndPrivate) {
  const std::string target =
      dir.Write("dotfiles/periscans.reg", "REGEDIT4\n\n[HKEY_CURRENT_USER\\S]\n\"a\"=\"1\"\n");
  ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
  // The link is relative, so it is resolved from the folder that holds it, which is also where
  // dotfiles lies.
  std::filesystem::create_symlink("dotfiles/periscans.reg", path);
  // Renaming a new file onto path would replace the link with a plain file, so the new text has to
  // land on the target, with the target's mode.
  ASSERT_TRUE(reg->SetValue("S", "b", RegValue::Sz("2")).ok());
  EXPECT_TRUE(std::filesystem::is_symlink(path));
  EXPECT_EQ(Query(*reg, "S", "a"), RegValue::Sz("1"));
  EXPECT_THAT(Slurp(target), ::testing::HasSubstr("\"b\"=\"2\""));
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);

  // Damage in the target is kept beside the target.
  std::ofstream(target, std::ios::binary | std::ios::trunc) << "garbage";
  ASSERT_TRUE(reg->SetValue("S", "c", RegValue::Sz("3")).ok());
  EXPECT_TRUE(std::filesystem::is_symlink(path));
  EXPECT_EQ(Slurp(target + ".bad"), "garbage");
  EXPECT_EQ(Query(*reg, "S", "c"), RegValue::Sz("3"));
}

TEST_F(RegistryFile, WriterKilledMidWriteLeavesNothingBehindForLong) {
  // The child plays a writer that got as far as its temporary file, whose name carries the
  // writer's process id. A later write by another process must leave that file alone while the id
  // belongs to a running process and remove it afterwards.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Stops for good between creating its temporary file and renaming it.
    std::ofstream(path + ".tmp-" + std::to_string(::getpid()) + "-0") << "half";
    ::pause();
    ::_exit(0);
  }
  const std::string temp = path + ".tmp-" + std::to_string(child) + "-0";
  // Polls once a millisecond, up to 60,000 times, because the child may not have run yet when fork
  // returns.
  for (int waited = 0; !PathExists(temp) && waited < 60000; ++waited) {
    ::usleep(1000);
  }
  ASSERT_TRUE(PathExists(temp));
  ASSERT_TRUE(reg->SetValue("S", "v", RegValue::Dword(1)).ok());
  EXPECT_TRUE(PathExists(temp));  // its writer still runs
  ::kill(child, SIGKILL);
  int status = 0;
  // A killed child keeps its process id until it is reaped, so the wait has to come before the
  // write that should find the writer gone.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(reg->SetValue("S", "v", RegValue::Dword(2)).ok());
  EXPECT_FALSE(PathExists(temp));
}

// A group written by SetValues is seen whole by QueryValues in another process, never half.
TEST_F(RegistryFile, GroupsAreWrittenAndReadWhole) {
  // Written before the fork, so the reader's first query already finds the key and both values.
  ASSERT_TRUE(reg->SetValues("S", {{"a", RegValue::Dword(0)}, {"b", RegValue::Dword(0)}}).ok());
  const pid_t writer = ::fork();
  ASSERT_GE(writer, 0);
  // The child opens a store of its own and leaves through _exit, so neither the fixture's
  // destructors nor the rest of the test run in the copy.
  if (writer == 0) {
    auto store = OpenFileRegistry(path);
    bool ok = true;
    for (uint32_t i = 1; i <= 200; ++i) {
      // The call stands before "&& ok" so that one failed write does not skip the later ones.
      ok = store->SetValues("S", {{"a", RegValue::Dword(i)}, {"b", RegValue::Dword(i)}}).ok() && ok;
    }
    ::_exit(ok ? 0 : 1);
  }
  int torn = 0;
  uint32_t last = 0;
  // Both values always carry the same number, so a difference means that half a group was seen.
  // The final pair, 200, stays in the file, so the reader reaches it even if it misses earlier
  // ones.
  while (last < 200) {
    // A missing name does not fail the call; it shows only in that entry's own status. The names
    // and the key also differ in case from those written.
    std::vector<RegQuery> group(3);
    group[0].name = "A";
    group[1].name = "b";
    group[2].name = "missing";
    for (RegQuery& q : group) {
      q.bufferSize = 4;
    }
    ASSERT_TRUE(reg->QueryValues("s", &group).ok());
    ASSERT_TRUE(group[0].status.ok());
    EXPECT_TRUE(group[2].status.IsNotFound());
    uint32_t a = 0, b = 0;
    ASSERT_TRUE(group[0].value.AsDword(&a) && group[1].value.AsDword(&b));
    torn += a != b ? 1 : 0;
    last = a;
  }
  int status = 0;
  ASSERT_EQ(::waitpid(writer, &status, 0), writer);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(torn, 0);

  // When the key itself is missing, the call and the entries both report NotFound.
  std::vector<RegQuery> none(1);
  none[0].name = "a";
  EXPECT_TRUE(reg->QueryValues("Nothing", &none).IsNotFound());
  EXPECT_TRUE(none[0].status.IsNotFound());
}

TEST_F(RegistryFile, EmptyOrMissingFileIsAnEmptyRegistry) {
  EXPECT_TRUE(reg->OpenKey("Software").IsNotFound());
  EXPECT_FALSE(PathExists(path));  // reads create nothing
  // Blank lines and comments alone count as an empty registry even without the REGEDIT4 line, so
  // the write below must not set the file aside as damaged.
  std::ofstream(path) << "\n \n; nothing yet\n";
  EXPECT_TRUE(reg->OpenKey("Software").IsNotFound());
  ASSERT_TRUE(reg->CreateKey("Software").ok());
  EXPECT_FALSE(PathExists(path + ".bad"));
  EXPECT_EQ(Slurp(path), "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software]\n\n");
}

TEST_F(RegistryFile, FirstWriteCreatesTheFoldersAndLocksBesideTheFile) {
  const std::string nested = dir / "config/Periscans/registry.reg";
  auto store = OpenFileRegistry(nested);
  ASSERT_TRUE(store->SetValue("Software", "v", RegValue::Sz("x")).ok());
  EXPECT_EQ(Query(*store, "Software", "v"), RegValue::Sz("x"));
  EXPECT_TRUE(PathExists(nested + ".lock"));
}

// Empty names within a key path and line breaks in any name are refused, since a line break would
// split a header or value line of the file. The refusal comes before anything is written, so no
// file appears.
TEST_F(RegistryFile, InvalidNamesAreRefused) {
  EXPECT_TRUE(reg->SetValue("", "v", RegValue::Sz("x")).IsInvalidArgument());
  EXPECT_TRUE(reg->SetValue("a\\\\b", "v", RegValue::Sz("x")).IsInvalidArgument());
  EXPECT_TRUE(reg->SetValue("a\\", "v", RegValue::Sz("x")).IsInvalidArgument());
  EXPECT_TRUE(reg->SetValue("a", "two\nlines", RegValue::Sz("x")).IsInvalidArgument());
  EXPECT_TRUE(reg->CreateKey("a\nb").IsInvalidArgument());
  EXPECT_FALSE(PathExists(path));
}

// A write puts out the whole registry again, so reading the old content and replacing it must
// happen as one locked step. Otherwise one process could write back a state that lacks the value
// the other had just added.
TEST_F(RegistryFile, TwoProcessesWritingAtOnceLoseNothing) {
  constexpr int kValues = 200;
  pid_t children[2];
  for (int p = 0; p < 2; ++p) {
    children[p] = ::fork();
    ASSERT_GE(children[p], 0);
    if (children[p] == 0) {
      auto store = OpenFileRegistry(path);
      int failures = 0;
      for (int i = 0; i < kValues; ++i) {
        const std::string name = "P" + std::to_string(p) + "_" + std::to_string(i);
        if (!store->SetValue(kSettings, name, RegValue::Dword(static_cast<uint32_t>(i))).ok()) {
          ++failures;
        }
      }
      ::_exit(failures == 0 ? 0 : 1);
    }
  }
  for (const pid_t child : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  std::vector<std::string> values;
  ASSERT_TRUE(reg->ListKey(kSettings, nullptr, &values).ok());
  // The names differ by process and index, P0_0 to P1_199, so 400 values must remain.
  EXPECT_EQ(values.size(), 2u * kValues);
  for (int p = 0; p < 2; ++p) {
    for (int i = 0; i < kValues; ++i) {
      const std::string name = "P" + std::to_string(p) + "_" + std::to_string(i);
      EXPECT_EQ(Query(*reg, kSettings, name), RegValue::Dword(static_cast<uint32_t>(i))) << name;
    }
  }
}

// Remembers one environment variable and puts it back on destruction, so a test can change it
// without affecting the tests that follow in the same process.
class ScopedEnv {
 public:
  explicit ScopedEnv(const char* name) : name_(name) {
    const char* old = std::getenv(name);
    if (old != nullptr) {
      // Copied into a string because a later setenv may invalidate the pointer that getenv
      // returned. An empty old_ means the variable was not set, which differs from being set to
      // "".
      old_ = old;
    }
  }
  ~ScopedEnv() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  // A copy would restore the variable a second time, at the wrong moment.
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;
  // Null removes the variable, while "" sets it to an empty string; the cases below use both.
  void Set(const char* value) {
    if (value != nullptr) {
      ::setenv(name_, value, 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  // Only the pointer is kept, so the name must outlive the object, as a string literal does.
  const char* name_;
  std::optional<std::string> old_;
};

TEST(DefaultRegistryPath, FollowsTheEnvironment) {
  ScopedEnv reg("PERISCANS_REGISTRY"), xdg("XDG_CONFIG_HOME"), home("HOME");
  // The first usable variable wins: PERISCANS_REGISTRY names the file itself, XDG_CONFIG_HOME the
  // folder above Periscans, and HOME the folder above .config. An empty value counts as unset for
  // the first two, and a relative XDG_CONFIG_HOME is passed over in favour of HOME.
  struct Case {
    const char *reg, *xdg, *home, *expected;
  } cases[] = {
      {"/tmp/r.reg", "/x", "/h", "/tmp/r.reg"},
      {"", "/x", "/h", "/x/Periscans/registry.reg"},
      {nullptr, "/x", "/h", "/x/Periscans/registry.reg"},
      {nullptr, nullptr, "/h", "/h/.config/Periscans/registry.reg"},
      {nullptr, "", "/h", "/h/.config/Periscans/registry.reg"},
      {nullptr, "relative", "/h", "/h/.config/Periscans/registry.reg"},
  };
  for (const auto& c : cases) {
    reg.Set(c.reg);
    xdg.Set(c.xdg);
    home.Set(c.home);
    EXPECT_EQ(DefaultRegistryPath(), c.expected);
  }
}

}  // namespace
}  // namespace periscans
