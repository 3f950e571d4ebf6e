// A temporary folder for tests of the DOS file services and what builds on
// them, shared so that each such test file need not keep a copy.
#pragma once
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "platform/dos_file.h"

// A fresh temporary directory that is also the current one, with every file
// service closed before and after.
class TempTree {
 public:
  TempTree() : home_(std::filesystem::current_path()) {
    dos_files_reset();
    char pattern[] = "/tmp/pixor-dos-XXXXXX";
    root_ = mkdtemp(pattern);
    std::filesystem::current_path(root_);
  }
  ~TempTree() {
    dos_files_reset();
    std::filesystem::current_path(home_);
    std::error_code ignored;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root_, ignored)) {
      if (!std::filesystem::is_symlink(e.symlink_status(ignored))) {
        std::filesystem::permissions(e.path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
      }
    }
    std::filesystem::remove_all(root_, ignored);
  }
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  const std::filesystem::path& root() const { return root_; }

  void write(const std::string& name, const std::string& bytes) const {
    std::filesystem::create_directories((root_ / name).parent_path());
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
    for (const auto& e : std::filesystem::recursive_directory_iterator(root_)) {
      all.push_back(e.path().lexically_relative(root_).string());
    }
    std::sort(all.begin(), all.end());
    return all;
  }

 private:
  std::filesystem::path home_;
  std::filesystem::path root_;
};
