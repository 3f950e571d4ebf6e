// DOS file services on a real directory tree in a temporary folder: names
// matched without regard to case, only regular files opening (and never
// blocking), a created file replacing its target only when closed whole, text
// lines read as a C library reads them in text mode, and the heap limit. The
// replacement of a saved file (safe_replace.cpp) is tested here, through saves.
#include "platform/dos_file.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "platform/safe_replace.h"
#include "support/file_size_limit.h"
#include "support/temp_tree.h"

namespace {

namespace fs = std::filesystem;

// Reads through a 64-byte buffer, so a file longer than 64 bytes takes several dos_read calls and
// the pieces are joined in order. The handle stays open; closing it is left to the caller.
std::string read_all(DosHandle h) {
  std::string text;
  char buffer[64];
  int32_t got = 0;
  while ((got = dos_read(h, buffer, sizeof buffer)) > 0) {
    text.append(buffer, static_cast<size_t>(got));
  }
  // The loop ends on 0 at the end of the data but also on -1 for a refused read, so this check
  // keeps an error from passing as a short or empty file.
  EXPECT_EQ(got, 0);
  return text;
}

// The contents of name opened as given, or "(none)" when it does not open.
std::string open_and_read(const std::string& name, DosOpenMode mode = DosOpenMode::read_binary) {
  const DosHandle h = dos_open(name.c_str(), mode);
  // The marker lets a table hold a refusal and real contents in one column, so no test file may
  // itself contain the text "(none)".
  if (h == DOS_NO_HANDLE) return "(none)";
  const std::string text = read_all(h);
  EXPECT_EQ(dos_close(h), 0);
  return text;
}

// Runs the whole create, write and close path and reports whether the save took effect. A short
// write is recorded as a test failure, but the handle is still closed.
bool save(const std::string& name, const std::string& bytes) {
  const DosHandle h = dos_create(name.c_str());
  if (h == DOS_NO_HANDLE) return false;
  // The count goes through 16 bits, so bytes may hold at most 65,535 characters; 65,536 would be
  // passed as 0 and fail the check that follows.
  const int32_t put = dos_write(h, bytes.data(), static_cast<uint16_t>(bytes.size()));
  EXPECT_EQ(put, static_cast<int32_t>(bytes.size()));
  // The target changes at the close, so a save has succeeded only when this returns 0.
  return dos_close(h) == 0;
}

std::string upper(std::string s) {
  // toupper is undefined for negative values other than EOF, which a signed char above 0x7F would
  // give without the cast.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

mode_t mode_of(const fs::path& p) {
  struct stat st;
  EXPECT_EQ(stat(p.c_str(), &st), 0);
  // The mask drops the file type bits and keeps the permissions with the set-user-ID, set-group-ID
  // and sticky bits, so the result compares directly with an octal mode.
  return st.st_mode & 07777;
}

TEST(dos_open, matches_every_component_without_regard_to_case) {
  const TempTree tree;
  tree.write("Fonts/Sub/Font.FNT", "glyphs");
  struct Case {
    std::string name;
    std::string want;
  };
  // The upper-cased absolute path makes the folders above the tree match without regard to case
  // too. The refused rows show that a prefix (font.fn) is no match, that a file is not looked for
  // in subdirectories, and that a regular file cannot serve as a directory.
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
  // The three spellings must be three separate files, so this test needs a file system that tells
  // case apart; elsewhere the later writes would overwrite the first.
  tree.write("abc", "lower");
  tree.write("Abc", "capital");
  tree.write("ABC", "upper");
  tree.write("dir/x", "in dir");
  tree.write("DIR/x", "in DIR");
  EXPECT_EQ(open_and_read("abc"), "lower");
  EXPECT_EQ(open_and_read("Abc"), "capital");
  EXPECT_EQ(open_and_read("ABC"), "upper");
  EXPECT_EQ(open_and_read("aBC"), "upper");  // "ABC" sorts before "Abc" and "abc"
  // The same rule holds for a directory: neither DIR nor dir is spelled "Dir", and "DIR" comes
  // first in byte order. Inside it, "X" finds x.
  EXPECT_EQ(open_and_read("Dir/X"), "in DIR");
}

TEST(dos_open, refuses_directories_fifos_and_devices_without_blocking) {
  const TempTree tree;
  fs::create_directory(tree.root() / "Fonts");
  ASSERT_EQ(mkfifo((tree.root() / "pipe").c_str(), 0644), 0);
  // Nobody writes to the FIFO: an open that blocked would never return.
  for (const char* name :
       {"Fonts", "FONTS", "fonts/", "pipe", "PIPE", "/dev/null", "/dev/zero", "/dev/tty"}) {
    EXPECT_EQ(dos_open(name, DosOpenMode::read_binary), DOS_NO_HANDLE) << name;
    EXPECT_EQ(dos_open(name, DosOpenMode::read_text), DOS_NO_HANDLE) << name;
  }
  // Creating is refused as well when the name leads to something that exists but is not a regular
  // file, and "FONTS" reaches the directory Fonts without regard to case.
  EXPECT_EQ(dos_create("pipe"), DOS_NO_HANDLE);
  EXPECT_EQ(dos_create("FONTS"), DOS_NO_HANDLE);
}

TEST(dos_create, makes_a_new_file_under_the_name_as_given_in_the_matched_directory) {
  const TempTree tree;
  tree.write("Fonts/old.fnt", "old");
  // The directory part takes the spelling found on the disk, while the last part matches nothing
  // there and so keeps the spelling it was given.
  ASSERT_TRUE(save("FONTS\\New.Fnt", "new"));
  EXPECT_EQ(tree.names(), (std::vector<std::string>{"Fonts", "Fonts/New.Fnt", "Fonts/old.fnt"}));
  EXPECT_EQ(tree.read("Fonts/New.Fnt"), "new");
  // The umask can be read only by setting it, so it is set to 0 and put back at once. With a mask
  // of 022 the mode expected below is 0666 & ~022 = 0644.
  const mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(mode_of(tree.root() / "Fonts/New.Fnt"), 0666 & ~mask);
  EXPECT_FALSE(save("nodir/new.fnt", "x")) << "directories are not made";
}

TEST(dos_create, replaces_the_existing_file_of_any_case_only_at_a_good_close) {
  const TempTree tree;
  tree.write("FONT.FNT", "old contents");
  // A new file under a umask of 022 would get 0644, so finding 0640 after the save shows that the
  // mode was carried over from the old file.
  fs::permissions(tree.root() / "FONT.FNT", fs::perms(0640));
  const DosHandle h = dos_create("font.fnt");
  ASSERT_NE(h, DOS_NO_HANDLE);
  ASSERT_EQ(dos_write(h, "new", 3), 3);
  EXPECT_EQ(tree.read("FONT.FNT"), "old contents") << "the target stays until the close";
  EXPECT_EQ(dos_close(h), 0);
  // One name in the old spelling means that the save neither added a second file called font.fnt
  // nor renamed the first.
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
  // The listing includes hidden names, so a temporary file left behind by the discard would show
  // up here.
  EXPECT_EQ(tree.names(), std::vector<std::string>{"font.fnt"});
  EXPECT_EQ(tree.read("font.fnt"), "old");
  EXPECT_EQ(dos_close(h), -1) << "the handle is gone";
}

// Permission bits do not stop root from writing, so under root these refusals can come only from
// looking at the bits themselves, not from a failed open.
TEST(dos_create, refuses_a_read_only_file_or_directory_even_for_root) {
  const TempTree tree;
  tree.write("ro.fnt", "kept");
  fs::permissions(tree.root() / "ro.fnt", fs::perms(0444));
  tree.write("rodir/rw.fnt", "kept too");
  fs::permissions(tree.root() / "rodir", fs::perms(0555));
  EXPECT_EQ(dos_create("RO.FNT"), DOS_NO_HANDLE);
  // rw.fnt is itself writable; the refusal comes from its directory, where a save would have to
  // put the new file.
  EXPECT_EQ(dos_create("rodir/rw.fnt"), DOS_NO_HANDLE);
  EXPECT_EQ(dos_create("rodir/new.fnt"), DOS_NO_HANDLE);
  // Deleting rodir/rw.fnt takes write permission on rodir, so it is given back before the tree is
  // cleaned up.
  fs::permissions(tree.root() / "rodir", fs::perms(0755));
  EXPECT_EQ(tree.names(), (std::vector<std::string>{"ro.fnt", "rodir", "rodir/rw.fnt"}));
  EXPECT_EQ(tree.read("ro.fnt"), "kept");
  EXPECT_EQ(tree.read("rodir/rw.fnt"), "kept too");
}

TEST(dos_close, a_failed_write_keeps_the_old_file_and_leaves_nothing_behind) {
  const TempTree tree;
  const std::string old_font(752, 'o');
  tree.write("font.fnt", old_font);
  const DosHandle h = dos_create("font.fnt");
  ASSERT_NE(h, DOS_NO_HANDLE);
  const std::string new_font(752, 'n');
  {
    // The limit lies below the 752 bytes of the font, so the write cannot finish. It ends with
    // this block, before the close, so the -1 from dos_close shows that the handle remembers the
    // failed write.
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
  // Renaming the new file onto link.fnt itself would turn the link into a regular file and leave
  // real/target.fnt with its old contents; the checks below rule out both.
  ASSERT_TRUE(save("LINK.FNT", "new"));
  EXPECT_TRUE(fs::is_symlink(tree.root() / "link.fnt"));
  EXPECT_EQ(fs::read_symlink(tree.root() / "link.fnt"), "real/target.fnt");
  EXPECT_EQ(tree.read("real/target.fnt"), "new");
  EXPECT_EQ(mode_of(tree.root() / "real/target.fnt"), 0604u);
  EXPECT_EQ(tree.names(), (std::vector<std::string>{"link.fnt", "real", "real/target.fnt"}));
}

// Runs a shell command in the current directory; false when it fails. Its
// standard output goes to out when given.
bool shell(const std::string& command, std::string* out = nullptr) {
  std::FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
  if (pipe == nullptr) return false;
  char buffer[256];
  size_t got = 0;
  // The output is read to its end even when the caller does not want it, since a command whose
  // pipe is full would wait and pclose would wait for the command.
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
    if (out != nullptr) out->append(buffer, got);
  }
  // pclose gives the wait status, which is 0 only for a normal exit with code 0. A tool that is
  // not installed makes the shell exit with 127, so it counts as a failure.
  return pclose(pipe) == 0;
}

// The owner, permission bits, ACL and every extended attribute of a file.
std::string acl_and_attributes(const std::string& name) {
  std::string out;
  EXPECT_TRUE(shell("getfacl -p " + name, &out));
  // Without "-m -" getfattr would list only attributes in the user namespace.
  EXPECT_TRUE(shell("getfattr -d -m - " + name, &out));
  return out;
}

TEST(dos_close, keeps_the_acl_and_extended_attributes_of_the_replaced_file) {
  struct Case {
    const char* what;
    const char* setup;  // run in the directory of font.fnt
  };
  // The second setup gives the directory a default ACL, which files created there later inherit. A
  // save that just created a new file would add the daemon entry, so here keeping the ACL means
  // taking one away.
  const Case cases[] = {
      {"an ACL entry and a user attribute",
       "setfacl -m u:daemon:rw- font.fnt && setfattr -n user.note -v hello font.fnt"},
      {"no ACL, where the directory's default ACL would give the new file one",
       "setfacl -d -m u:daemon:rwx . && setfacl -b font.fnt"},
  };
  for (const bool unnamed : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (unnamed ? ", unnamed new file" : ", named new file"));
      const TempTree tree;
      // This setting outlives the tree and the test, so each way out of the loop has to call
      // replace_reset. Both values are tried because the new file is made in a different way for
      // each.
      replace_allow_unnamed_files(unnamed);
      tree.write("font.fnt", "old");
      fs::permissions(tree.root() / "font.fnt", fs::perms(0640));
      if (!shell(c.setup)) {
        // GTEST_SKIP returns from the test at once, so the reset at the end would not be reached.
        replace_reset();
        GTEST_SKIP() << "no ACLs or extended attributes here (file system or acl/attr tools)";
      }
      // Taken after the setup and before the save, so the later comparison covers whatever the
      // setup changed.
      const std::string before = acl_and_attributes("font.fnt");
      EXPECT_TRUE(save("FONT.FNT", "new"));
      EXPECT_EQ(tree.read("font.fnt"), "new");
      EXPECT_EQ(acl_and_attributes("font.fnt"), before);
      EXPECT_EQ(tree.names(), std::vector<std::string>{"font.fnt"});
    }
  }
  replace_reset();
}

// Renaming a new file over a.fnt would split the pair: a.fnt would be new while b.fnt kept the old
// font. Writing into the existing file keeps both names on one file, which fs::equivalent
// confirms.
TEST(dos_close, rewrites_a_file_with_other_hard_links_in_place) {
  const TempTree tree;
  tree.write("a.fnt", "old");
  fs::permissions(tree.root() / "a.fnt", fs::perms(0640));
  fs::create_hard_link(tree.root() / "a.fnt", tree.root() / "b.fnt");
  ASSERT_TRUE(save("A.FNT", "new font"));
  EXPECT_EQ(tree.read("a.fnt"), "new font");
  EXPECT_EQ(tree.read("b.fnt"), "new font");
  EXPECT_TRUE(fs::equivalent(tree.root() / "a.fnt", tree.root() / "b.fnt"));
  EXPECT_EQ(mode_of(tree.root() / "a.fnt"), 0640u);
  EXPECT_EQ(tree.names(), (std::vector<std::string>{"a.fnt", "b.fnt"}));
}

TEST(dos_close, in_place_a_failed_rewrite_puts_the_old_font_back) {
  const TempTree tree;
  const std::string old_font(752, 'o');
  tree.write("a.fnt", old_font);
  fs::create_hard_link(tree.root() / "a.fnt", tree.root() / "b.fnt");
  const DosHandle h = dos_create("a.fnt");
  ASSERT_NE(h, DOS_NO_HANDLE);
  const std::string longer(1500, 'n');
  // The 1,500 bytes are accepted in full before the limit is set, so the failure falls in
  // dos_close, where the linked file is rewritten.
  ASSERT_EQ(dos_write(h, longer.data(), 1500), 1500);
  {
    // The limit has to lie between the two sizes: 752 < 1,000 < 1,500. Below 752, putting the old
    // font back would fail too. As the rewrite can grow the file past 752 bytes, the restore must
    // also cut it back to its old length.
    const FileSizeLimit limit(1000);  // the rewrite stops part way, the old font fits
    EXPECT_EQ(dos_close(h), -1);
  }
  EXPECT_EQ(tree.read("a.fnt"), old_font);
  EXPECT_TRUE(fs::equivalent(tree.root() / "a.fnt", tree.root() / "b.fnt"));
  EXPECT_EQ(tree.names(), (std::vector<std::string>{"a.fnt", "b.fnt"}));
}

// Runs body in a child process; waitpid's status of it.
int in_child(const std::function<void()>& body) {
  // The child has its own copy of the handles, limits, signal settings and user IDs, so what body
  // changes there does not reach the tests that follow.
  const pid_t child = fork();
  if (child == 0) {
    body();
    // _exit skips the static destructors, exit handlers and stdio flushing, which belong to the
    // parent; the child must not carry on as a second test run.
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return status;
}

TEST(dos_close, a_killed_save_leaves_the_old_font_and_at_most_a_copy_of_it) {
  const std::string old_font(752, 'o');
  const std::string new_font(1500, 'n');
  {
    SCOPED_TRACE("killed while writing");
    const TempTree tree;
    tree.write("font.fnt", old_font);
    const int status = in_child([&] {
      const DosHandle h = dos_create("font.fnt");
      if (h != DOS_NO_HANDLE) dos_write(h, new_font.data(), 752);
      // SIGKILL cannot be caught, so no cleanup code runs in the child and what remains is what
      // the kernel leaves.
      kill(getpid(), SIGKILL);
    });
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    // The half-written file must have had no name in the directory, so it went when the process
    // died. This needs a file system with unnamed files; a named one would still be listed.
    EXPECT_EQ(tree.names(), std::vector<std::string>{"font.fnt"});
    EXPECT_EQ(tree.read("font.fnt"), old_font);
  }
  {
    SCOPED_TRACE("killed in the middle of rewriting a linked file in place");
    const TempTree tree;
    tree.write("a.fnt", old_font);
    fs::create_hard_link(tree.root() / "a.fnt", tree.root() / "b.fnt");
    const int status = in_child([&] {
      const DosHandle h = dos_create("a.fnt");
      // Returning early makes the child exit with 0, which the WIFSIGNALED check in the parent
      // reports as a failure.
      if (h == DOS_NO_HANDLE || dos_write(h, new_font.data(), 1500) != 1500) return;
      // The rewrite's write past 1,000 bytes raises SIGXFSZ, which kills.
      const rlimit no_core = {0, 0};
      // SIGXFSZ dumps core by default, and a core file written into the tree would upset the count
      // of three names.
      setrlimit(RLIMIT_CORE, &no_core);
      rlimit small = {};
      getrlimit(RLIMIT_FSIZE, &small);
      small.rlim_cur = 1000;
      setrlimit(RLIMIT_FSIZE, &small);
      // An ignored signal stays ignored across fork, and then the write would return an error
      // instead of killing the child.
      signal(SIGXFSZ, SIG_DFL);
      dos_close(h);
    });
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
    const std::vector<std::string> names = tree.names();
    // The names are a.fnt, b.fnt and the backup. The backup comes first because "." sorts before
    // "a", and this assertion must hold before names[0] is used.
    ASSERT_EQ(names.size(), 3u);
    EXPECT_TRUE(std::regex_match(names[0], std::regex(R"(\.a\.fnt\.pixor-backup-[A-Za-z0-9]{6})")))
        << names[0];
    // The linked file may be half overwritten at this point, so the backup has to be complete
    // before the rewrite touches the first byte.
    EXPECT_EQ(tree.read(names[0]), old_font);
  }
}

TEST(dos_create, without_unnamed_files_writes_under_a_hidden_random_name) {
  const TempTree tree;
  // Forces the fallback in which the new file has a name from the start, so it can be seen in the
  // listing between dos_create and dos_close.
  replace_allow_unnamed_files(false);
  tree.write("font.fnt", "old");
  const DosHandle h = dos_create("font.fnt");
  ASSERT_NE(h, DOS_NO_HANDLE);
  ASSERT_EQ(dos_write(h, "new", 3), 3);
  const std::vector<std::string> names = tree.names();
  ASSERT_EQ(names.size(), 2u);
  EXPECT_TRUE(std::regex_match(names[0], std::regex(R"(\.font\.fnt\.pixor-save-[A-Za-z0-9]{6})")))
      << names[0];
  EXPECT_EQ(dos_close(h), 0);
  // The hidden name is gone after the close, and the new contents are under the old name.
  EXPECT_EQ(tree.names(), std::vector<std::string>{"font.fnt"});
  EXPECT_EQ(tree.read("font.fnt"), "new");
  replace_reset();
}

TEST(dos_close, keeps_an_owner_it_could_not_give_a_new_file_by_rewriting_in_place) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can save as another user";
  const passwd* other = getpwnam("daemon");
  if (other == nullptr) GTEST_SKIP() << "no user daemon";
  // getpwnam returns a pointer to storage that a later call may overwrite, so the two IDs are
  // copied out now.
  const uid_t uid = other->pw_uid;
  const gid_t gid = other->pw_gid;
  const TempTree tree;
  // The other user needs write permission on the directory to create files there, and on the file
  // (0666 below) to rewrite it. With both granted, the owner is the one thing it cannot reproduce.
  fs::permissions(tree.root(), fs::perms(0777));
  tree.write("font.fnt", "old");
  fs::permissions(tree.root() / "font.fnt", fs::perms(0666));
  const int status = in_child([&] {
    // The order matters: once setuid has given up root, the process may no longer change its
    // groups. Exit code 2 sets a failure here apart from a failed save, which gives 1.
    if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0) _exit(2);
    const DosHandle h = dos_create("font.fnt");
    const bool saved = h != DOS_NO_HANDLE && dos_write(h, "new", 3) == 3 && dos_close(h) == 0;
    _exit(saved ? 0 : 1);
  });
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(tree.read("font.fnt"), "new");
  struct stat st;
  ASSERT_EQ(stat((tree.root() / "font.fnt").c_str(), &st), 0);
  // A file made by the child would belong to daemon, and without root it could not be handed back.
  // Owner 0 therefore shows that the original file was written into.
  EXPECT_EQ(st.st_uid, 0u);
  EXPECT_EQ(st.st_gid, 0u);
  EXPECT_EQ(st.st_mode & 07777, 0666u);
  EXPECT_EQ(tree.names(), std::vector<std::string>{"font.fnt"});
}

TEST(dos_gets, reads_lines_as_the_c_library_does_in_text_mode) {
  struct Case {
    const char* contents;
    int size;
    DosOpenMode mode;
    std::vector<std::string> lines;
  };
  // The size counts the closing null, so 4 yields three characters at a time: "abc", "def", "g\n".
  // With size 3, "ab" fills the buffer just before the CR LF, which must still come out as a
  // single "\n". In text mode a lone CR stays and 0x1A ends the file; in binary mode both CR and
  // 0x1A are plain data.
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
    // The buffer must be at least as large as the largest size in the table, now 128.
    char line[128];
    while (dos_gets(line, c.size, h) != nullptr) lines.emplace_back(line);
    EXPECT_EQ(lines, c.lines) << c.contents;
    EXPECT_EQ(dos_close(h), 0);
  }
}

TEST(dos_read, translates_text_mode_and_passes_binary_untouched) {
  const TempTree tree;
  // The literal is split because a hex escape takes in as many hex digits as follow, and the "af"
  // of "after" would be read as part of \x1A.
  tree.write("f",
             "a\r\nb\rc\x1A"
             "after");
  EXPECT_EQ(open_and_read("f", DosOpenMode::read_text), "a\nb\rc");
  EXPECT_EQ(open_and_read("f", DosOpenMode::read_binary),
            "a\r\nb\rc\x1A"
            "after");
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
  // The refused write above has not used up the handle or moved its position: the one byte is
  // still there to read.
  EXPECT_EQ(dos_read(reading, &byte, 1), 1);
  EXPECT_EQ(dos_close(reading), 0);
  // Nothing is opened between the close and this read, so the handle cannot have been given out
  // again.
  EXPECT_EQ(dos_read(reading, &byte, 1), -1) << "a closed handle";
  EXPECT_EQ(dos_close(writing), 0);
  // The refused reads do not count as a failed write, so the close still puts an empty g in place.
  EXPECT_EQ(tree.read("g"), "");
}

TEST(dos_open, runs_out_of_handles_and_gets_them_back_on_close_and_reset) {
  const TempTree tree;
  tree.write("f", "x");
  std::vector<DosHandle> open;
  // The bound of 100 ends the loop even if handles did not run out; the ASSERT_LT below then
  // reports it.
  while (open.size() < 100) {
    const DosHandle h = dos_open("f", DosOpenMode::read_binary);
    if (h == DOS_NO_HANDLE) break;
    open.push_back(h);
  }
  ASSERT_GE(open.size(), 5u);
  ASSERT_LT(open.size(), 100u);
  // Files being read and files being created draw on the same supply of handles, so a create fails
  // too once opens have used it up.
  EXPECT_EQ(dos_create("g"), DOS_NO_HANDLE);
  dos_close(open.back());
  // Takes the one handle just returned, so the supply is empty again and the create after the
  // reset shows that the reset frees handles.
  EXPECT_NE(dos_open("F", DosOpenMode::read_binary), DOS_NO_HANDLE);
  dos_files_reset();
  EXPECT_NE(dos_create("g"), DOS_NO_HANDLE);
  dos_files_reset();
  EXPECT_EQ(tree.names(), std::vector<std::string>{"f"}) << "reset discards created files";
}

// The handler is a plain function and cannot capture anything, so it counts in a global, which the
// test sets to 0 before installing it.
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
  // Starts from a clean count, since blocks or a limit left by an earlier test would shift the
  // numbers below.
  dos_files_reset();
  dos_set_heap_limit(40000);
  EXPECT_NE(dos_alloc(20000), nullptr);
  // 20,000 + 20,000 is exactly 40,000, so the limit itself can be reached and one byte more is
  // refused. It also shows that any bookkeeping for the blocks is not counted.
  EXPECT_NE(dos_alloc(20000), nullptr);
  EXPECT_EQ(dos_alloc(1), nullptr);
  dos_files_reset();
  EXPECT_NE(dos_alloc(100000), nullptr) << "reset removes the limit";
  // A negative limit refuses nothing, even with 100,000 bytes already given out.
  dos_set_heap_limit(-1);
  EXPECT_NE(dos_alloc(1000), nullptr);
}

// Each way a file can change on the disk after it was looked at changes its
// identity, the same file looked at again does not, and a missing one has none.
TEST(dos_file_identity, tells_each_change_of_a_file_on_the_disk) {
  const TempTree tree;
  const timespec fixed[2] = {{1000, 0}, {1000, 0}};
  // Fixes both the access and the modification time at 1,000 seconds, so a case differs just in
  // what it means to change. The relative name relies on the tree's root being the current
  // directory.
  const auto pin_time = [&] { ASSERT_EQ(utimensat(AT_FDCWD, "font.fnt", fixed, 0), 0); };
  struct Case {
    const char* change;
    std::function<void()> apply;
    bool same;
  };
  const Case cases[] = {
      {"none", [] {}, true},
      {"the same bytes, the time kept",
       [&] {
         // Writing the file and setting its times both update its change time, yet this case must
         // compare equal, so the identity cannot include that time.
         tree.write("font.fnt", "abcd");
         pin_time();
       },
       true},
      {"a byte more",
       [&] {
         tree.write("font.fnt", "abcde");
         pin_time();
       },
       false},
      {"other bytes, a later time",
       [&] {
         tree.write("font.fnt", "wxyz");
         // One nanosecond later at the same size of 4 bytes: whole seconds would not tell the two
         // apart.
         const timespec later[2] = {{1000, 1}, {1000, 1}};
         utimensat(AT_FDCWD, "font.fnt", later, 0);
       },
       false},
      {"replaced by another file, size and time kept",
       [&] {
         // Size and modification time match the old file, so the difference has to come from which
         // file it is, as its inode number tells.
         tree.write("other", "abcd");
         utimensat(AT_FDCWD, "other", fixed, 0);
         fs::rename(tree.root() / "other", tree.root() / "font.fnt");
       },
       false},
      {"removed", [&] { fs::remove(tree.root() / "font.fnt"); }, false},
  };
  for (const Case& c : cases) {
    // Writes the file afresh for each case, which also brings it back after a case that replaced
    // or removed it.
    tree.write("font.fnt", "abcd");
    pin_time();
    const DosFileIdentity before = dos_file_identity("FONT.FNT");
    ASSERT_TRUE(before.exists);
    EXPECT_EQ(before.size, 4);
    EXPECT_EQ(before, dos_file_identity("font.fnt")) << "matched without regard to case";
    c.apply();
    EXPECT_EQ(dos_file_identity("Font.Fnt") == before, c.same) << c.change;
  }
  EXPECT_FALSE(dos_file_identity("missing").exists);
  EXPECT_FALSE(dos_file_identity("nodir/font.fnt").exists);
  // A missing file gives the default value, so two missing files compare equal; exists has to be
  // checked to tell that from an unchanged file.
  EXPECT_EQ(dos_file_identity("missing"), DosFileIdentity{});
}

}  // namespace
