// The pixorfont tests' fixture: a temporary directory for each test, the
// command run with its output gathered, and file helpers.
#pragma once

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

// 752 bytes in which every glyph differs and every bit position is exercised.
inline Bytes random_font(unsigned seed) {
  std::mt19937 rng(seed);
  Bytes font(752);
  for (auto& b : font) b = uint8_t(rng());
  return font;
}

// The names in dir that pixorfont's temporary files and copies would have.
inline std::vector<std::string> leftovers(const std::string& dir) {
  std::vector<std::string> found;
  DIR* d = opendir(dir.c_str());
  for (dirent* e = d ? readdir(d) : nullptr; e != nullptr; e = readdir(d)) {
    const std::string name = e->d_name;
    if (name.find(".fnt.") != std::string::npos || name.find(".pixor-") != std::string::npos ||
        name.find("pixorfont-old") != std::string::npos) {
      found.push_back(name);
    }
  }
  if (d) closedir(d);
  return found;
}

class PixorfontRun : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/pixorfont-test-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { EXPECT_EQ(std::system(("rm -rf '" + dir_ + "'").c_str()), 0); }

  std::string path(const std::string& name) const { return dir_ + "/" + name; }

  // Runs pixorfont in the test's directory with the arguments, after the shell
  // commands in limits (such as ulimit); returns its exit status, stdout in
  // out_ and stderr in err_.
  int run(const std::string& args, const std::string& limits = "") {
    const std::string err_file = path("stderr.txt");
    const std::string command = limits + " cd '" + dir_ + "' && exec " + PIXORFONT_BINARY + " " +
                                args + " >" + path("stdout.txt") + " 2>" + err_file;
    const int status = std::system(command.c_str());
    err_ = read_text(err_file);
    out_ = read_text(path("stdout.txt"));
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  static std::string read_text(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static Bytes read_bytes(const std::string& file) {
    const std::string s = read_text(file);
    return Bytes(s.begin(), s.end());
  }
  static void write_bytes(const std::string& file, const Bytes& bytes) {
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  static void write_text(const std::string& file, const std::string& text) {
    std::ofstream(file) << text;
  }

  std::string dir_, err_, out_;
};
