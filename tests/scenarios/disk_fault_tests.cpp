// Saves and loads that meet a bad disk or a file that is no font: each shows
// its message in the second bar row and leaves the file on the disk as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cctype>
#include <functional>
#include <string>
#include <vector>

#include "support/session.h"

namespace {

using session::Bytes;
using session::Canvas;
using session::Outcome;
using session::Session;
using session::Shot;

// The second bar row holds message and, 20 pixels after it, "Hit [Enter].".
::testing::AssertionResult shows_error(const Shot& s, const std::string& message) {
  // The width is needed twice, as the number of cells to read and to find the hint. 'File
  // "OLD.FNT":write error.' has 27 characters, so the hint is read from x = 8 * 27 + 20 = 236, and
  // its own 12 characters are compared.
  const int cells = static_cast<int>(message.size());
  const std::string text = session::text_at(s, 0, 10, cells);
  const std::string hit = session::text_at(s, 8 * cells + 20, 10, 12);
  if (text == message && hit == "Hit [Enter].") return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "the second row reads \"" << session::bar_row(s, 1) << "\"";
}

// Takes the write bits away. Tests run as root in CI, where the bits alone do
// not stop a write; Pixor's file layer refuses such targets all the same.
void make_read_only(const std::filesystem::path& p) {
  // A directory keeps its execute bits, so names in it can still be reached. A failed ASSERT
  // returns from this helper only; the caller runs on with the failure recorded.
  ASSERT_EQ(chmod(p.c_str(), std::filesystem::is_directory(p) ? 0555 : 0444), 0);
}

struct SaveCase {
  const char* what;
  std::function<void(const Session&)> setup;
  const char* typed;  // at the Save prompt
  bool asks;          // the name exists, so the overwrite question comes first
  const char* message;
  // Cases that leave this out get OLD.FNT. Whatever the name, setup must have stored OLD_FONT
  // under it, because check_failing_save compares the two.
  const char* old = "OLD.FNT";  // the file that must stay as it was
};

// Must differ from the default font, which the sessions try to save; otherwise an overwritten file
// would go unnoticed.
const Bytes OLD_FONT = session::pattern_font(1);

void put_old(const Session& s) { s.put("OLD.FNT", OLD_FONT); }

// Saves the default font as the case says and checks the message and that
// the disk is as it was; skipped says why the run could not be made.
void check_failing_save(const SaveCase& c, session::Disk disk, std::string& skipped) {
  SCOPED_TRACE(c.what);
  Session s(PIXOR_BINARY);
  c.setup(s);
  // Taken after setup and before the run, so that a leftover partial or temporary file shows up as
  // a difference.
  const std::vector<std::string> before = s.names();
  std::string script = "key F\nkey S\ntype " + std::string(c.typed) + "\nkey Enter\n";
  // The answer has to match the case: a missing or surplus Y would put the later keys out of step
  // with the prompts.
  if (c.asks) script += "key Y\n";
  // The first Enter dismisses the message, and "after" is taken before Esc leaves the File menu.
  script += s.shot("error") + "key Enter\n" + s.shot("after") + "key Esc\n" + session::QUIT;
  session::RunOptions options;
  options.disk = disk;
  const Outcome r = s.run(script, options);
  // Handed back instead of calling GTEST_SKIP here, which would only return from this function. It
  // comes before the status check because a run that was not made has no result or pictures to
  // judge.
  skipped = r.skipped;
  if (!skipped.empty()) return;
  ASSERT_EQ(r.status, 0) << r.err;

  const Shot error = s.picture("error");
  EXPECT_TRUE(shows_error(error, c.message));
  // After an overwrite question the title row is left unchecked, as the question itself is shown
  // in that row.
  if (!c.asks) {
    EXPECT_EQ(session::bar_row(error, 0), "Save");
  }
  EXPECT_EQ(r.count("beep 1200 50"), 1);
  EXPECT_EQ(session::bar_row(s.picture("after"), 0), "File") << "back in the File menu";
  EXPECT_EQ(s.names(), before) << "nothing new is left in the directory";
  // The list of names would not reveal a file that was emptied or half written, so the contents
  // are compared as well.
  EXPECT_EQ(s.read(c.old), OLD_FONT);
}

TEST(save, on_a_full_disk_is_a_write_error_and_leaves_the_old_file) {
  const SaveCase cases[] = {
      {"over an existing file", put_old, "old.fnt", true, "File \"OLD.FNT\":write error."},
      {"under a new name", put_old, "new.fnt", false, "File \"NEW.FNT\":write error."},
  };
  for (const SaveCase& c : cases) {
    std::string skipped;
    check_failing_save(c, session::Disk::full, skipped);
    // GTEST_SKIP returns from the test body, so the remaining cases are dropped too.
    if (!skipped.empty()) GTEST_SKIP() << "no small disk to fill up: " << skipped;
  }
}

TEST(save, on_a_write_protected_disk_is_an_open_error_and_leaves_the_old_file) {
  const SaveCase cases[] = {
      {"over an existing file", put_old, "old.fnt", true, "File \"OLD.FNT\" open error."},
      {"under a new name", put_old, "new.fnt", false, "File \"NEW.FNT\" open error."},
  };
  for (const SaveCase& c : cases) {
    std::string skipped;
    check_failing_save(c, session::Disk::read_only, skipped);
    if (!skipped.empty()) GTEST_SKIP() << "no small disk to protect: " << skipped;
  }
}

TEST(save, where_it_may_not_write_is_an_open_error_and_leaves_the_old_file) {
  // The old file has to be stored before the directory loses its write bits. Two cases share this
  // setup, one for an existing name and one for a new name.
  const auto read_only_dir = [](const Session& s) {
    std::filesystem::create_directory(s.path("ro"));
    s.put("ro/OLD.FNT", OLD_FONT);
    make_read_only(s.path("ro"));
  };
  // These cases expect the open error, even for /dev/full, which on Linux accepts an open and
  // fails only when written to: the target must be refused before any write.
  const SaveCase cases[] = {
      {"a read-only file",
       [](const Session& s) {
         put_old(s);
         make_read_only(s.path("OLD.FNT"));
       },
       "old.fnt", true, "File \"OLD.FNT\" open error."},
      {"a read-only directory", read_only_dir, "ro/old.fnt", true,
       "File \"RO/OLD.FNT\" open error.", "ro/OLD.FNT"},
      {"a new file in a read-only directory", read_only_dir, "ro/new.fnt", false,
       "File \"RO/NEW.FNT\" open error.", "ro/OLD.FNT"},
      {"a missing directory", put_old, "nodir/new.fnt", false,
       "File \"NODIR/NEW.FNT\" open error."},
      {"a character device", put_old, "/dev/full", false, "File \"/DEV/FULL\" open error."},
      {"a name that is a directory",
       [](const Session& s) {
         put_old(s);
         std::filesystem::create_directory(s.path("fonts"));
       },
       "fonts", false, "File \"FONTS\" open error."},
  };
  for (const SaveCase& c : cases) {
    std::string skipped;
    check_failing_save(c, session::Disk::host, skipped);
    // The host's own disk needs no preparation, so a skip counts as a failure here, unlike in the
    // two tests above.
    EXPECT_EQ(skipped, "");
  }
}

TEST(save, onto_a_symbolic_link_replaces_its_target_and_keeps_the_link) {
  Session s(PIXOR_BINARY);
  s.put("real.fnt", session::pattern_font(1));
  // The target is relative and so resolves from the link's own directory, whatever directory the
  // test runs in.
  std::filesystem::create_symlink("real.fnt", s.path("LINK.FNT"));
  const Outcome r = s.run("key F\nkey S\ntype link.fnt\nkey Enter\n" + s.shot("question") +
                          "key Y\n" + s.shot("after") + "key Esc\n" + session::QUIT);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(session::bar_row(s.picture("question"), 0), "File \"LINK.FNT\" exists : Overwrite OK?");
  const Shot after = s.picture("after");
  EXPECT_EQ(session::bar_row(after, 0), "File");
  EXPECT_EQ(session::bar_row(after, 1), "Load  Save  Ms-dos  Quit  Initialize");
  EXPECT_EQ(r.find("beep 1200 50"), -1);
  // ASSERT, because read_symlink throws when the path is no link, as after a save that replaced
  // the link with a plain file.
  ASSERT_TRUE(std::filesystem::is_symlink(s.path("LINK.FNT")));
  EXPECT_EQ(std::filesystem::read_symlink(s.path("LINK.FNT")), "real.fnt");
  EXPECT_EQ(s.read("real.fnt"), session::default_font());
  // The exact list also rules out a temporary file left beside the link or its target.
  EXPECT_EQ(s.names(), (std::vector<std::string>{"LINK.FNT", "real.fnt"}));
}

struct LoadCase {
  const char* what;
  std::function<void(const Session&)> setup;
  const char* name;     // in the directory, typed at the Load prompt
  const char* message;  // empty: the font loads
};

TEST(load, a_file_that_is_no_font_shows_its_message_and_keeps_the_font) {
  Bytes big(1 << 20);
  // The i / 752 term makes successive 752-byte blocks differ: byte 0 is 0, while byte 752 is (5264
  // + 1) mod 256 = 145. Loading any block but the first would therefore show in the picture.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 7 + i / 752);
  // A font takes 752 bytes, so 751 is the longest file that still ends in a read error, while in
  // the 1 MiB file everything after the first 752 bytes is ignored.
  const LoadCase cases[] = {
      {"a FIFO", [](const Session& s) { ASSERT_EQ(mkfifo(s.path("pipe").c_str(), 0644), 0); },
       "pipe", "Can not open File \"PIPE\"."},
      {"a directory", [](const Session& s) { std::filesystem::create_directory(s.path("fonts")); },
       "fonts", "Can not open File \"FONTS\"."},
      {"an empty file", [](const Session& s) { s.put("empty.fnt", {}); }, "empty.fnt",
       "File \"EMPTY.FNT\":read error."},
      {"751 bytes", [](const Session& s) { s.put("short.fnt", Bytes(751, 0xFF)); }, "short.fnt",
       "File \"SHORT.FNT\":read error."},
      {"1 MiB", [&](const Session& s) { s.put("big.fnt", big); }, "big.fnt", ""},
  };
  for (const LoadCase& c : cases) {
    SCOPED_TRACE(c.what);
    Session s(PIXOR_BINARY);
    c.setup(s);
    const bool fails = c.message[0] != '\0';
    // Only a regular file is read: opening the FIFO would block with no writer at its other end.
    const Bytes before =
        std::filesystem::is_regular_file(s.path(c.name)) ? s.read(c.name) : Bytes{};
    std::string script = "key F\nkey L\ntype " + std::string(c.name) + "\nkey Enter\n";
    if (fails) script += s.shot("error") + "key Enter\n";
    // S opens the Save prompt just to see which name it offers. The two Esc leave the prompt and
    // then the File menu, so nothing is saved.
    script +=
        s.shot("after") + "key S\n" + s.shot("offered") + "key Esc\nkey Esc\n" + session::QUIT;
    const Outcome r = s.run(script);
    ASSERT_EQ(r.status, 0) << r.err;

    if (fails) {
      const Shot error = s.picture("error");
      EXPECT_TRUE(shows_error(error, c.message));
      EXPECT_EQ(session::bar_row(error, 0), "Load");
      EXPECT_EQ(r.count("beep 1200 50"), 1);
    } else {
      EXPECT_EQ(r.find("beep 1200 50"), -1);
    }
    // After a failed load the editor must still show the default font the session started with,
    // with no bytes of the short file mixed in.
    const Bytes shown = fails ? session::default_font() : Bytes(big.begin(), big.begin() + 752);
    const Shot after = s.picture("after");
    EXPECT_TRUE(session::shows(after, Canvas::of_font(shown)));
    EXPECT_TRUE(session::editor_is(after, Canvas::of_font(shown), 0, 0));
    // The name stays, failed or not: Save offers it.
    std::string upper = c.name;
    // The cast to unsigned char is required because toupper is undefined for negative values other
    // than EOF.
    for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    EXPECT_EQ(session::bar_row(s.picture("offered"), 1), "filename? " + upper + "\x7f");
    if (std::filesystem::is_regular_file(s.path(c.name))) {
      EXPECT_EQ(s.read(c.name), before);
    }
  }
}

}  // namespace
