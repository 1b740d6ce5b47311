// SPDX-License-Identifier: MIT
// Replays the inputs a fuzzer found a fault with (fuzz/found/KIND-*) through the harness's
// own checks: a crash fails the test by ending it, a hang by passing the deadline.
#pragma once

#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <future>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace fuzz_replay {

inline std::vector<std::string> foundInputs(const std::string &kind) {
  std::vector<std::string> names;
  if (DIR *dir = opendir(FUZZ_FOUND_DIR)) {
    while (const dirent *entry = readdir(dir)) {
      if (std::string(entry->d_name).rfind(kind + "-", 0) == 0) {
        names.push_back(entry->d_name);
      }
    }
    closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}

inline std::vector<std::uint8_t> readFound(const std::string &name) {
  std::ifstream in(std::string(FUZZ_FOUND_DIR) + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Generous: the slowest of these inputs takes well under a second once it is handled.
constexpr std::chrono::seconds kDeadline{60};

template <typename Body>
void replay(const std::string &name, Body body) {
  const std::vector<std::uint8_t> bytes = readFound(name);
  ASSERT_FALSE(bytes.empty()) << name;
  auto done = std::async(std::launch::async, [&] { body(bytes.data(), bytes.size()); });
  if (done.wait_for(kDeadline) == std::future_status::timeout) {
    // The stuck thread cannot be joined: report and leave.
    std::fprintf(stderr, "%s: still running after %lld s\n", name.c_str(), static_cast<long long>(kDeadline.count()));
    std::fflush(stderr);
    std::_Exit(1);
  }
  done.get();
}

inline std::string testName(const testing::TestParamInfo<std::string> &info) {
  std::string name = info.param;
  for (char &c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) {
      c = '_';
    }
  }
  return name;
}

}  // namespace fuzz_replay
