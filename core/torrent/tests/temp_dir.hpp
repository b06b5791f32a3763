// A fresh folder per test, removed afterwards.
#pragma once

#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

namespace kestova::torrent::test {

class TempDirTest : public ::testing::Test {
protected:
    // A derived fixture that overrides these calls this one first and TearDown last, since dir_ is
    // unset before and its folder gone after.
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("kestova-torrent-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an earlier process with the same id may have left.
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::filesystem::path dir_;
};

}  // namespace kestova::torrent::test
