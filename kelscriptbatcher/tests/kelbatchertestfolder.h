/*
 * Gives each test an isolated place on disk: SetUp creates a randomly named temp folder and moves
 * the process into it, the helpers write, read and list files there, and TearDown moves back and
 * deletes it. The current folder is state of the whole process, so tests using this fixture cannot
 * share a process in parallel threads.
 */
#ifndef KELBATCHERTESTFOLDER_H
#define KELBATCHERTESTFOLDER_H

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <string>

// Every batcher test works in a fresh folder of its own, which is also the
// current folder, so list files can name their entries relative to it.
class KelBatcherTestFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::random_device Random;
        m_Dir = std::filesystem::temp_directory_path() /
                ("kelbatcher_test_" + std::to_string(Random()) + "_" + std::to_string(Random()));
        std::filesystem::create_directories(m_Dir);
        m_OldCurrent = std::filesystem::current_path();
        std::filesystem::current_path(m_Dir);
    }

    void TearDown() override
    {
        // Must come before the removal, since some platforms refuse to delete a folder that is
        // still current.
        std::filesystem::current_path(m_OldCurrent);
        // With an error code, a failed removal does not throw, so leftovers don't fail the test.
        std::error_code Error;
        std::filesystem::remove_all(m_Dir, Error);
    }

    static void WriteFile(const std::string& sName, const std::string& sContents)
    {
        const std::filesystem::path Path(sName);
        // "sub/a.txt" creates "sub" first; plain "a.txt" has no parent to create.
        if (Path.has_parent_path())
            std::filesystem::create_directories(Path.parent_path());
        std::ofstream File(Path, std::ios::binary | std::ios::trunc);
        File.write(sContents.data(), static_cast<std::streamsize>(sContents.size()));
        // A failure here returns only from this helper; the calling test runs on, marked as
        // failed.
        ASSERT_TRUE(File.good()) << sName;
    }

    // A file that can't be opened gives an empty string, the same as an empty file.
    static std::string ReadFile(const std::string& sName)
    {
        std::ifstream File(sName, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(File), std::istreambuf_iterator<char>());
    }

    // Not recursive: a subfolder appears by its own name, without its contents.
    std::set<std::string> FolderEntries() const
    {
        std::set<std::string> Names;
        for (const auto& Entry : std::filesystem::directory_iterator(m_Dir))
            Names.insert(Entry.path().filename().string());
        return Names;
    }

    std::filesystem::path m_Dir;
    std::filesystem::path m_OldCurrent;
};

#endif
