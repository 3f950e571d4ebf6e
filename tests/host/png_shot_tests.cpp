// Shots are written as saves are: a name that is no regular file is refused
// and left as it was, and a shot that cannot be written leaves the old picture.
#include "host/png_shot.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/vga.h"
#include "support/file_size_limit.h"
#include "support/png_read.h"

namespace {

namespace fs = std::filesystem;

class ShotDir {
 public:
  ShotDir() {
    vga_reset();
    char pattern[] = "/tmp/pixor-shot-XXXXXX";
    dir_ = mkdtemp(pattern);
  }
  ~ShotDir() {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  ShotDir(const ShotDir&) = delete;
  ShotDir& operator=(const ShotDir&) = delete;

  std::string path(const char* name) const { return (dir_ / name).string(); }
  int count() const {
    return static_cast<int>(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()));
  }

 private:
  fs::path dir_;
};

std::string slurp(const std::string& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

TEST(png_shot_write, refuses_a_name_that_is_no_regular_file_and_leaves_it_alone) {
  const ShotDir dir;
  ASSERT_EQ(mkfifo(dir.path("pipe.png").c_str(), 0644), 0);
  // With a reader, a writer's open of the FIFO would not wait.
  const int reader = open(dir.path("pipe.png").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  fs::create_symlink("pipe.png", dir.path("link.png"));
  fs::create_directory(dir.path("folder.png"));
  // A node like /dev/full, where every write fails; only root may make one.
  const bool device = mknod(dir.path("full.png").c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0;

  for (const char* name : {"pipe.png", "link.png", "folder.png", "full.png"}) {
    if (std::string(name) == "full.png" && !device) continue;
    EXPECT_FALSE(png_shot_write(dir.path(name).c_str())) << name;
  }
  char byte = 0;
  EXPECT_LE(read(reader, &byte, 1), 0) << "nothing went into the FIFO";
  close(reader);
  EXPECT_TRUE(fs::is_fifo(dir.path("pipe.png")));
  EXPECT_TRUE(fs::is_symlink(dir.path("link.png")));
  EXPECT_TRUE(fs::is_directory(dir.path("folder.png")));
  EXPECT_EQ(dir.count(), device ? 4 : 3);
  if (!device) GTEST_SKIP() << "no device node could be made here";
  EXPECT_TRUE(fs::is_character_file(dir.path("full.png")));
}

TEST(png_shot_write, that_fails_leaves_the_picture_that_was_there) {
  const ShotDir dir;
  const std::string old_picture(3000, 'p');
  std::ofstream(dir.path("shot.png"), std::ios::binary) << old_picture;
  {
    const FileSizeLimit limit(100);
    EXPECT_FALSE(png_shot_write(dir.path("shot.png").c_str()));
  }
  EXPECT_EQ(slurp(dir.path("shot.png")), old_picture);
  EXPECT_EQ(dir.count(), 1);
  ASSERT_TRUE(png_shot_write(dir.path("shot.png").c_str())) << "replaced once it can be";
  PngImage image;
  ASSERT_TRUE(png_read(dir.path("shot.png").c_str(), image));
  EXPECT_EQ(image.width, 640);
  EXPECT_EQ(dir.count(), 1);
}

}  // namespace
