// DOS file services on a real directory tree in a temporary folder: names
// matched without regard to case, only regular files opening (and never
// blocking), a created file replacing its target only when closed whole, text
// lines read as a C library reads them in text mode, and the heap limit.
#include "platform/dos_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A fresh temporary directory that is also the current one, with every file
// service closed before and after.
class TempTree {
 public:
  TempTree() : home_(fs::current_path()) {
    dos_files_reset();
    char pattern[] = "/tmp/pixor-dos-XXXXXX";
    root_ = mkdtemp(pattern);
    fs::current_path(root_);
  }
  ~TempTree() {
    dos_files_reset();
    fs::current_path(home_);
    std::error_code ignored;
    for (const auto& e : fs::recursive_directory_iterator(root_, ignored)) {
      if (!fs::is_symlink(e.symlink_status(ignored))) {
        fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
      }
    }
    fs::remove_all(root_, ignored);
  }
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  const fs::path& root() const { return root_; }

  void write(const std::string& name, const std::string& bytes) const {
    fs::create_directories((root_ / name).parent_path());
    std::ofstream f(root_ / name, std::ios::binary);
    f << bytes;
  }
  std::string read(const std::string& name) const {
    std::ifstream f(root_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  }
  // Every name in the tree, relative and sorted.
  std::vector<std::string> names() const {
    std::vector<std::string> all;
    for (const auto& e : fs::recursive_directory_iterator(root_)) {
      all.push_back(e.path().lexically_relative(root_).string());
    }
    std::sort(all.begin(), all.end());
    return all;
  }

 private:
  fs::path home_;
  fs::path root_;
};

std::string read_all(DosHandle h) {
  std::string text;
  char buffer[64];
  int32_t got = 0;
  while ((got = dos_read(h, buffer, sizeof buffer)) > 0) {
    text.append(buffer, static_cast<size_t>(got));
  }
  EXPECT_EQ(got, 0);
  return text;
}

// The contents of name opened as given, or "(none)" when it does not open.
std::string open_and_read(const std::string& name, DosOpenMode mode = DosOpenMode::read_binary) {
  const DosHandle h = dos_open(name.c_str(), mode);
  if (h == DOS_NO_HANDLE) return "(none)";
  const std::string text = read_all(h);
  EXPECT_EQ(dos_close(h), 0);
  return text;
}

bool save(const std::string& name, const std::string& bytes) {
  const DosHandle h = dos_create(name.c_str());
  if (h == DOS_NO_HANDLE) return false;
  const int32_t put = dos_write(h, bytes.data(), static_cast<uint16_t>(bytes.size()));
  EXPECT_EQ(put, static_cast<int32_t>(bytes.size()));
  return dos_close(h) == 0;
}

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

mode_t mode_of(const fs::path& p) {
  struct stat st;
  EXPECT_EQ(stat(p.c_str(), &st), 0);
  return st.st_mode & 07777;
}

TEST(dos_open, matches_every_component_without_regard_to_case) {
  const TempTree tree;
  tree.write("Fonts/Sub/Font.FNT", "glyphs");
  struct Case {
    std::string name;
    std::string want;
  };
  const Case cases[] = {
      {"Fonts/Sub/Font.FNT", "glyphs"},
      {"fonts/sub/font.fnt", "glyphs"},
      {"FONTS\\SUB\\FONT.FNT", "glyphs"},
      {"fonts\\Sub/FONT.fnt", "glyphs"},
      {"fonts//sub\\\\font.fnt", "glyphs"},
      {"./FONTS/../fonts/SUB/font.fnt", "glyphs"},
      {upper((tree.root() / "fonts/sub/font.fnt").string()), "glyphs"},
      {"fonts/sub/font.fn", "(none)"},
      {"fonts/font.fnt", "(none)"},
      {"fonts/sub/font.fnt/x", "(none)"},
      {"", "(none)"},
      {"/", "(none)"},
  };
  for (const Case& c : cases) EXPECT_EQ(open_and_read(c.name), c.want) << c.name;
}

TEST(dos_open, prefers_the_exact_name_then_the_first_in_byte_order) {
  const TempTree tree;
  tree.write("abc", "lower");
  tree.write("Abc", "capital");
  tree.write("ABC", "upper");
  tree.write("dir/x", "in dir");
  tree.write("DIR/x", "in DIR");
  EXPECT_EQ(open_and_read("abc"), "lower");
  EXPECT_EQ(open_and_read("Abc"), "capital");
  EXPECT_EQ(open_and_read("ABC"), "upper");
  EXPECT_EQ(open_and_read("aBC"), "upper");  // "ABC" sorts before "Abc" and "abc"
  EXPECT_EQ(open_and_read("Dir/X"), "in DIR");
}

TEST(dos_open, refuses_directories_fifos_and_devices_without_blocking) {
  const TempTree tree;
  fs::create_directory(tree.root() / "Fonts");
  ASSERT_EQ(mkfifo((tree.root() / "pipe").c_str(), 0644), 0);
  // Nobody writes to the FIFO: an open that blocked would never return.
  for (const char* name : {"Fonts", "FONTS", "fonts/", "pipe", "PIPE", "/dev/null", "/dev/zero",
                           "/dev/tty"}) {
    EXPECT_EQ(dos_open(name, DosOpenMode::read_binary), DOS_NO_HANDLE) << name;
    EXPECT_EQ(dos_open(name, DosOpenMode::read_text), DOS_NO_HANDLE) << name;
  }
  EXPECT_EQ(dos_create("pipe"), DOS_NO_HANDLE);
  EXPECT_EQ(dos_create("FONTS"), DOS_NO_HANDLE);
}

TEST(dos_create, makes_a_new_file_under_the_name_as_given_in_the_matched_directory) {
  const TempTree tree;
  tree.write("Fonts/old.fnt", "old");
  ASSERT_TRUE(save("FONTS\\New.Fnt", "new"));
  EXPECT_EQ(tree.names(), (std::vector<std::string>{"Fonts", "Fonts/New.Fnt", "Fonts/old.fnt"}));
  EXPECT_EQ(tree.read("Fonts/New.Fnt"), "new");
  const mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(mode_of(tree.root() / "Fonts/New.Fnt"), 0666 & ~mask);
  EXPECT_FALSE(save("nodir/new.fnt", "x")) << "directories are not made";
}

TEST(dos_create, replaces_the_existing_file_of_any_case_only_at_a_good_close) {
  const TempTree tree;
  tree.write("FONT.FNT", "old contents");
  fs::permissions(tree.root() / "FONT.FNT", fs::perms(0640));
  const DosHandle h = dos_create("font.fnt");
  ASSERT_NE(h, DOS_NO_HANDLE);
  ASSERT_EQ(dos_write(h, "new", 3), 3);
  EXPECT_EQ(tree.read("FONT.FNT"), "old contents") << "the target stays until the close";
  EXPECT_EQ(dos_close(h), 0);
  EXPECT_EQ(tree.names(), std::vector<std::string>{"FONT.FNT"});
  EXPECT_EQ(tree.read("FONT.FNT"), "new");
  EXPECT_EQ(mode_of(tree.root() / "FONT.FNT"), 0640u);
}

TEST(dos_discard, removes_the_new_file_and_keeps_the_target) {
  const TempTree tree;
  tree.write("font.fnt", "old");
  const DosHandle h = dos_create("font.fnt");
  ASSERT_NE(h, DOS_NO_HANDLE);
  dos_write(h, "half", 4);
  dos_discard(h);
  EXPECT_EQ(tree.names(), std::vector<std::string>{"font.fnt"});
  EXPECT_EQ(tree.read("font.fnt"), "old");
  EXPECT_EQ(dos_close(h), -1) << "the handle is gone";
}

TEST(dos_create, refuses_a_read_only_file_or_directory_even_for_root) {
  const TempTree tree;
  tree.write("ro.fnt", "kept");
  fs::permissions(tree.root() / "ro.fnt", fs::perms(0444));
  tree.write("rodir/rw.fnt", "kept too");
  fs::permissions(tree.root() / "rodir", fs::perms(0555));
  EXPECT_EQ(dos_create("RO.FNT"), DOS_NO_HANDLE);
  EXPECT_EQ(dos_create("rodir/rw.fnt"), DOS_NO_HANDLE);
  EXPECT_EQ(dos_create("rodir/new.fnt"), DOS_NO_HANDLE);
  fs::permissions(tree.root() / "rodir", fs::perms(0755));
  EXPECT_EQ(tree.names(), (std::vector<std::string>{"ro.fnt", "rodir", "rodir/rw.fnt"}));
  EXPECT_EQ(tree.read("ro.fnt"), "kept");
  EXPECT_EQ(tree.read("rodir/rw.fnt"), "kept too");
}

// A file-size limit makes writes fail part way, as a full disk would.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old_);
    old_handler_ = signal(SIGXFSZ, SIG_IGN);
    rlimit small = old_;
    small.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &small);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    signal(SIGXFSZ, old_handler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit old_{};
  sighandler_t old_handler_ = nullptr;
};

TEST(dos_close, a_failed_write_keeps_the_old_file_and_leaves_nothing_behind) {
  const TempTree tree;
  const std::string old_font(752, 'o');
  tree.write("font.fnt", old_font);
  const DosHandle h = dos_create("font.fnt");
  ASSERT_NE(h, DOS_NO_HANDLE);
  const std::string new_font(752, 'n');
  {
    const FileSizeLimit limit(100);
    EXPECT_LT(dos_write(h, new_font.data(), 752), 752);
  }
  EXPECT_EQ(dos_close(h), -1);
  EXPECT_EQ(tree.names(), std::vector<std::string>{"font.fnt"});
  EXPECT_EQ(tree.read("font.fnt"), old_font);
}

TEST(dos_create, through_a_symbolic_link_replaces_its_target_and_keeps_the_link) {
  const TempTree tree;
  tree.write("real/target.fnt", "old");
  fs::permissions(tree.root() / "real/target.fnt", fs::perms(0604));
  fs::create_symlink("real/target.fnt", tree.root() / "link.fnt");
  ASSERT_TRUE(save("LINK.FNT", "new"));
  EXPECT_TRUE(fs::is_symlink(tree.root() / "link.fnt"));
  EXPECT_EQ(fs::read_symlink(tree.root() / "link.fnt"), "real/target.fnt");
  EXPECT_EQ(tree.read("real/target.fnt"), "new");
  EXPECT_EQ(mode_of(tree.root() / "real/target.fnt"), 0604u);
  EXPECT_EQ(tree.names(), (std::vector<std::string>{"link.fnt", "real", "real/target.fnt"}));
}

TEST(dos_gets, reads_lines_as_the_c_library_does_in_text_mode) {
  struct Case {
    const char* contents;
    int size;
    DosOpenMode mode;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"one\r\ntwo\rthree\nlast", 128, DosOpenMode::read_text, {"one\n", "two\rthree\n", "last"}},
      {"abcdefg\n", 4, DosOpenMode::read_text, {"abc", "def", "g\n"}},
      {"ab\r\ncd", 3, DosOpenMode::read_text, {"ab", "\n", "cd"}},
      {"MOUSE 12\n\x1Ajunk\n", 128, DosOpenMode::read_text, {"MOUSE 12\n"}},
      {"\n\n", 128, DosOpenMode::read_text, {"\n", "\n"}},
      {"", 128, DosOpenMode::read_text, {}},
      {"one\r\n\x1A", 128, DosOpenMode::read_binary, {"one\r\n", "\x1A"}},
  };
  for (const Case& c : cases) {
    const TempTree tree;
    tree.write("PIXOR.CFG", c.contents);
    const DosHandle h = dos_open("pixor.cfg", c.mode);
    ASSERT_NE(h, DOS_NO_HANDLE);
    std::vector<std::string> lines;
    char line[128];
    while (dos_gets(line, c.size, h) != nullptr) lines.emplace_back(line);
    EXPECT_EQ(lines, c.lines) << c.contents;
    EXPECT_EQ(dos_close(h), 0);
  }
}

TEST(dos_read, translates_text_mode_and_passes_binary_untouched) {
  const TempTree tree;
  tree.write("f", "a\r\nb\rc\x1A" "after");
  EXPECT_EQ(open_and_read("f", DosOpenMode::read_text), "a\nb\rc");
  EXPECT_EQ(open_and_read("f", DosOpenMode::read_binary), "a\r\nb\rc\x1A" "after");
}

TEST(dos_read, and_dos_write_refuse_handles_of_the_wrong_kind) {
  const TempTree tree;
  tree.write("f", "x");
  const DosHandle reading = dos_open("f", DosOpenMode::read_binary);
  const DosHandle writing = dos_create("g");
  char byte = 0;
  EXPECT_EQ(dos_write(reading, "y", 1), -1);
  EXPECT_EQ(dos_read(writing, &byte, 1), -1);
  EXPECT_EQ(dos_gets(&byte, 1, writing), nullptr);
  EXPECT_EQ(dos_read(DOS_NO_HANDLE, &byte, 1), -1);
  EXPECT_EQ(dos_read(reading, &byte, 1), 1);
  EXPECT_EQ(dos_close(reading), 0);
  EXPECT_EQ(dos_read(reading, &byte, 1), -1) << "a closed handle";
  EXPECT_EQ(dos_close(writing), 0);
  EXPECT_EQ(tree.read("g"), "");
}

TEST(dos_open, runs_out_of_handles_and_gets_them_back_on_close_and_reset) {
  const TempTree tree;
  tree.write("f", "x");
  std::vector<DosHandle> open;
  while (open.size() < 100) {
    const DosHandle h = dos_open("f", DosOpenMode::read_binary);
    if (h == DOS_NO_HANDLE) break;
    open.push_back(h);
  }
  ASSERT_GE(open.size(), 5u);
  ASSERT_LT(open.size(), 100u);
  EXPECT_EQ(dos_create("g"), DOS_NO_HANDLE);
  dos_close(open.back());
  EXPECT_NE(dos_open("F", DosOpenMode::read_binary), DOS_NO_HANDLE);
  dos_files_reset();
  EXPECT_NE(dos_create("g"), DOS_NO_HANDLE);
  dos_files_reset();
  EXPECT_EQ(tree.names(), std::vector<std::string>{"f"}) << "reset discards created files";
}

int critical_calls = 0;
CriticalAction count_critical(uint16_t) {
  ++critical_calls;
  return CriticalAction::fail_request;
}

TEST(dos_install_critical_error_handler, is_not_called_for_errors_that_are_not_the_devices) {
  const TempTree tree;
  critical_calls = 0;
  dos_install_critical_error_handler(count_critical);
  EXPECT_EQ(dos_open("missing", DosOpenMode::read_binary), DOS_NO_HANDLE);
  EXPECT_EQ(dos_create("missing/new"), DOS_NO_HANDLE);
  EXPECT_EQ(critical_calls, 0);
}

TEST(dos_alloc, fails_once_the_heap_limit_is_reached) {
  dos_files_reset();
  dos_set_heap_limit(40000);
  EXPECT_NE(dos_alloc(20000), nullptr);
  EXPECT_NE(dos_alloc(20000), nullptr);
  EXPECT_EQ(dos_alloc(1), nullptr);
  dos_files_reset();
  EXPECT_NE(dos_alloc(100000), nullptr) << "reset removes the limit";
  dos_set_heap_limit(-1);
  EXPECT_NE(dos_alloc(1000), nullptr);
}

}  // namespace
