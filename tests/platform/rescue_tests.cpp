// The rescue of changed work when Pixor is ended from outside: where NAME.save
// goes (beside the file, never over anything, pixor.save in the start folder),
// that a signal only takes effect at the next poll and then ends the process
// as it would have, and the note of a newer rescue at the next start.
#include "platform/rescue.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/host.h"
#include "support/temp_tree.h"

namespace {

namespace fs = std::filesystem;

const uint8_t FONT_BYTES[] = {1, 2, 3, 0, 255};

// A fresh temporary folder, the current one and the start folder for the test.
class RescueFolder : public TempTree {
 public:
  RescueFolder() { rescue_remember_start_folder(); }
};

const std::string FONT_TEXT(reinterpret_cast<const char*>(FONT_BYTES), sizeof FONT_BYTES);

TEST(rescue_write, goes_beside_the_file_under_the_first_free_name) {
  struct Case {
    std::vector<std::string> files;  // made first, "name>target" for a symbolic link
    const char* name;                // as the program holds it
    const char* cd;                  // entered before the rescue: not the start folder
    const char* rescue;              // relative to the start folder
  };
  const Case cases[] = {
      {{"font.fnt"}, "FONT.FNT", nullptr, "font.fnt.save"},
      {{"font.fnt", "font.fnt.save"}, "FONT.FNT", nullptr, "font.fnt.save.1"},
      {{"font.fnt", "font.fnt.save", "font.fnt.save.1"}, "font.fnt", nullptr, "font.fnt.save.2"},
      {{"font.fnt", "font.fnt.save>nowhere"}, "FONT.FNT", nullptr, "font.fnt.save.1"},
      {{"sub/font.fnt"}, "SUB\\FONT.FNT", nullptr, "sub/font.fnt.save"},
      {{"sub/old.fnt"}, "SUB\\NEW.FNT", nullptr, "sub/NEW.FNT.save"},
      {{"sub/font.fnt"}, "FONT.FNT", "sub", "sub/font.fnt.save"},
      {{}, "", nullptr, "pixor.save"},
      {{"sub/x"}, "", "sub", "pixor.save"},
      {{"pixor.save"}, "", nullptr, "pixor.save.1"},
      {{}, "NODIR\\FONT.FNT", nullptr, "pixor.save"},
  };
  for (const Case& c : cases) {
    const RescueFolder folder;
    for (const std::string& file : c.files) {
      const size_t arrow = file.find('>');
      if (arrow != std::string::npos) {
        fs::create_symlink(file.substr(arrow + 1), folder.root() / file.substr(0, arrow));
      } else {
        folder.write(file, "old " + file);
      }
    }
    if (c.cd != nullptr) fs::current_path(folder.root() / c.cd);
    char written[PATH_MAX] = "";
    ASSERT_TRUE(rescue_write(FONT_BYTES, sizeof FONT_BYTES, c.name, written)) << c.name;
    fs::current_path(folder.root());
    EXPECT_EQ(folder.read(c.rescue), FONT_TEXT) << c.name << " into " << c.rescue;
    EXPECT_EQ(written, (folder.root() / c.rescue).string()) << "the message names it whole";
    for (const std::string& file : c.files) {
      if (file.find('>') == std::string::npos) {
        EXPECT_EQ(folder.read(file), "old " + file);
      }
    }
    EXPECT_FALSE(fs::exists(folder.root() / "nowhere")) << "written through a link";
  }
}

// A read-only folder is refused by its permission bits, so even for root.
TEST(rescue_write, fails_when_neither_beside_nor_the_start_folder_takes_it) {
  const RescueFolder folder;
  fs::permissions(folder.root(), fs::perms::owner_read | fs::perms::owner_exec);
  char written[PATH_MAX] = "";
  EXPECT_FALSE(rescue_write(FONT_BYTES, sizeof FONT_BYTES, "FONT.FNT", written));
  fs::permissions(folder.root(), fs::perms::owner_all);
  EXPECT_TRUE(folder.names().empty());
}

RescueWork changed_font() { return {FONT_BYTES, sizeof FONT_BYTES, "FONT.FNT"}; }
RescueWork unchanged_font() { return {}; }

struct Ending {
  bool alive_before_poll = false;
  int status = 0;
  std::string stderr_text;
};

// Runs what in a child in the folder with the host's signals caught and its
// standard error kept; what reports through the pipe whether it got past the
// signal, which only notes it, and then polls.
Ending run_child(const RescueFolder& folder, RescueSource source,
                 const std::function<void()>& what) {
  int report[2];
  EXPECT_EQ(pipe(report), 0);
  const std::string log = (folder.root() / "stderr.log").string();
  const pid_t child = fork();
  if (child == 0) {
    close(report[0]);
    if (std::freopen(log.c_str(), "w", stderr) == nullptr) _exit(126);
    host_install(nullptr);
    rescue_set_source(source);
    host_catch_end_signals();
    dup2(report[1], 100);
    what();
    _exit(125);
  }
  close(report[1]);
  Ending ending;
  char alive = 0;
  ending.alive_before_poll = read(report[0], &alive, 1) == 1 && alive == 'A';
  close(report[0]);
  waitpid(child, &ending.status, 0);
  std::ifstream f(log);
  ending.stderr_text.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  fs::remove(log);
  return ending;
}

// In the child: the signal comes, nothing is written before the next poll.
void signal_then_poll(int signal) {
  kill(getpid(), signal);
  const bool waits = host_end_requested() == signal && !fs::exists("font.fnt.save");
  if (waits && write(100, "A", 1) != 1) _exit(124);
  host_poll();
  _exit(123);
}

TEST(host_catch_end_signals, a_signal_rescues_the_changes_at_the_next_poll_and_ends_as_it_would) {
  struct Case {
    int signal;
    bool changed;
  };
  const Case cases[] = {{SIGTERM, true}, {SIGHUP, true}, {SIGINT, true}, {SIGTERM, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(strsignal(c.signal)) + (c.changed ? ", changed" : ", unchanged"));
    const RescueFolder folder;
    folder.write("font.fnt", "the file");
    const Ending ending = run_child(folder, c.changed ? changed_font : unchanged_font,
                                    [&] { signal_then_poll(c.signal); });
    EXPECT_TRUE(ending.alive_before_poll) << "the handler did more than note the signal";
    ASSERT_TRUE(WIFSIGNALED(ending.status)) << ending.status;
    EXPECT_EQ(WTERMSIG(ending.status), c.signal);
    EXPECT_EQ(folder.read("font.fnt"), "the file");
    if (c.changed) {
      EXPECT_EQ(folder.read("font.fnt.save"), FONT_TEXT);
      EXPECT_EQ(ending.stderr_text, "pixor: ended by SIG" + std::string(sigabbrev_np(c.signal)) +
                                        "; the changed font is saved in " +
                                        (folder.root() / "font.fnt.save").string() + "\n");
    } else {
      EXPECT_EQ(folder.names(), std::vector<std::string>{"font.fnt"});
      EXPECT_EQ(ending.stderr_text, "");
    }
  }
}

// As under nohup: a signal ignored before Pixor started stays ignored.
TEST(host_catch_end_signals, leaves_a_signal_ignored_from_the_start_ignored) {
  const RescueFolder folder;
  const Ending ending = run_child(folder, changed_font, [] {
    signal(SIGHUP, SIG_IGN);
    host_catch_end_signals();
    kill(getpid(), SIGHUP);
    host_poll();
    _exit(host_end_requested() == 0 ? 0 : 1);
  });
  ASSERT_TRUE(WIFEXITED(ending.status)) << ending.status;
  EXPECT_EQ(WEXITSTATUS(ending.status), 0);
  EXPECT_FALSE(fs::exists(folder.root() / "FONT.FNT.save"));
}

TEST(rescue_and_end, for_a_lost_display_ends_with_1_after_the_rescue) {
  const RescueFolder folder;
  const Ending ending = run_child(folder, changed_font, [] { rescue_and_end(0); });
  ASSERT_TRUE(WIFEXITED(ending.status));
  EXPECT_EQ(WEXITSTATUS(ending.status), 1);
  EXPECT_EQ(folder.read("FONT.FNT.save"), FONT_TEXT);
  EXPECT_EQ(ending.stderr_text, "pixor: the display went away; the changed font is saved in " +
                                    (folder.root() / "FONT.FNT.save").string() + "\n");
}

// What rescue_note_newer says on standard error.
std::string note_of(const char* name) {
  std::fflush(stderr);
  std::FILE* capture = std::tmpfile();
  const int saved = dup(2);
  dup2(fileno(capture), 2);
  rescue_note_newer(name);
  std::fflush(stderr);
  dup2(saved, 2);
  close(saved);
  std::string text;
  std::rewind(capture);
  for (int c = std::fgetc(capture); c != EOF; c = std::fgetc(capture)) text += char(c);
  std::fclose(capture);
  return text;
}

TEST(rescue_note_newer, names_the_newest_rescue_only_when_it_is_newer_than_the_file) {
  struct Case {
    std::vector<std::pair<std::string, int>> files;  // name and modification time
    const char* named;                               // in the note, "" for none
  };
  const Case cases[] = {
      {{{"font.fnt", 100}}, ""},
      {{{"font.fnt", 100}, {"font.fnt.save", 200}}, "font.fnt.save"},
      {{{"font.fnt", 300}, {"font.fnt.save", 200}}, ""},
      {{{"font.fnt", 100},
        {"font.fnt.save", 200},
        {"font.fnt.save.2", 400},
        {"font.fnt.save.1", 300}},
       "font.fnt.save.2"},
      {{{"FONT.FNT.save.1", 200}}, "FONT.FNT.save.1"},
      {{{"Font.Fnt", 100}, {"Font.Fnt.SAVE", 200}}, "Font.Fnt.SAVE"},
  };
  for (const Case& c : cases) {
    const RescueFolder folder;
    for (const auto& [file, time] : c.files) {
      folder.write(file, "x");
      const timespec times[2] = {{time, 0}, {time, 0}};
      utimensat(AT_FDCWD, file.c_str(), times, 0);
    }
    const std::string note = note_of("font.fnt");
    if (c.named[0] == '\0') {
      EXPECT_EQ(note, "") << c.files.size();
    } else {
      EXPECT_EQ(note.rfind(std::string("pixor: ") + c.named + " holds changes newer than ", 0), 0u)
          << note;
    }
  }
}

}  // namespace
