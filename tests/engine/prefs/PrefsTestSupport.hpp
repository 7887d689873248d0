/*
 * Gives the preference tests a scratch directory and raw byte access to files. SetUp creates the
 * directory and points the store's log sink at a vector; TearDown undoes both. The sink is static
 * state shared by the whole process, so it has to be reset before the fixture it writes to is
 * gone.
 */
#pragma once
// A fresh directory per test, and the store's warnings captured instead of printed.

#include "engine/prefs/Prefs.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace prefs_test {

inline std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

/// File names in `dir`, sorted.
inline std::vector<std::string> Listing(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& item : std::filesystem::directory_iterator(dir))
        names.push_back(item.path().filename().string());
    // directory_iterator yields entries in no specified order, so sorting lets a test compare
    // against a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

class PrefsDirTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "loo-prefs-XXXXXX").string();
        // mkdtemp overwrites the six X's in place, so the string must be writable and afterwards
        // holds the real path.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
        eng::PrefStore::SetLogSink([this](std::string_view line) { m_warnings.emplace_back(line); });
    }
    void TearDown() override {
        // The installed lambda captures `this`, which dangles once the fixture is destroyed.
        eng::PrefStore::SetLogSink({});
        std::error_code ec;
        // The error_code overload reports failure without throwing, so cleanup cannot fail a test
        // that passed.
        std::filesystem::remove_all(m_dir, ec);
    }

    std::filesystem::path File() const { return m_dir / "prefs.json"; }

    std::filesystem::path m_dir;
    std::vector<std::string> m_warnings;
};

} // namespace prefs_test
