// Outputs made and committed on several threads at once, as kelc's jobs do:
// every output whole and of its own bytes, no temporary file left, and a
// signal during the commits ends the process only once no commit is half
// done, with every named temporary file removed. Also built under
// ThreadSanitizer (scripts/test).

#include "keloutputset.h"
#include "keloutputsignalguard.h"
#include "kelsafeoutputfile.h"

#include <gtest/gtest.h>

#if defined(__linux__)

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace
{
constexpr int g_ciThreads = 8;

class KelOutputThreadsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char szTemplate[] = "/tmp/keloutputthreads.XXXXXX";
        ASSERT_NE(mkdtemp(szTemplate), nullptr);
        m_Folder = szTemplate;
    }
    void TearDown() override
    {
        std::error_code Error;
        fs::remove_all(m_Folder, Error);
    }

    std::string Name(int iThread, const char* pExtension) const
    {
        return (m_Folder / ("t" + std::to_string(iThread) + pExtension)).string();
    }

    // The bytes of one thread's round: the image names both, the map is
    // long enough to pass the streams' buffers.
    static std::string Bytes(int iThread, int iRound, const char* pWhat)
    {
        std::string sBytes = std::string(pWhat) + " of thread " + std::to_string(iThread) + " round " +
                             std::to_string(iRound) + "\n";
        while (sBytes.size() < 20000)
            sBytes += sBytes;
        return sBytes;
    }

    static std::string Read(const std::string& sName)
    {
        std::ifstream File(sName, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(File), std::istreambuf_iterator<char>());
    }

    std::vector<std::string> TemporaryFiles() const
    {
        std::vector<std::string> Names;
        for (const fs::directory_entry& Entry : fs::directory_iterator(m_Folder))
            if (Entry.path().filename().string().rfind(".kel", 0) == 0)
                Names.push_back(Entry.path().filename().string());
        return Names;
    }

    // One thread's rounds: new outputs, replaced ones, unchanged ones.
    void CommitRounds(int iThread, int iRounds, std::atomic<int>* piFailures) const
    {
        for (int iRound = 0; iRound < iRounds; ++iRound)
        {
            if (iRound % 5 == 0)
            {
                std::error_code Error;
                fs::remove(Name(iThread, ".bin"), Error);
                fs::remove(Name(iThread, ".map"), Error);
            }
            // Every third round writes what the round before wrote.
            const int iBytes = iRound % 3 == 2 ? iRound - 1 : iRound;
            KelOutputSet Outputs;
            const std::string sImage = Bytes(iThread, iBytes, "image");
            const std::string sMap = Bytes(iThread, iBytes, "map");
            Outputs.OpenLast(Name(iThread, ".bin")).Write(sImage.data(), sImage.size());
            Outputs.Open(Name(iThread, ".map")).Write(sMap.data(), sMap.size());
            if (!Outputs.CommitAll() || Read(Name(iThread, ".bin")) != sImage || Read(Name(iThread, ".map")) != sMap)
                ++*piFailures;
        }
    }

    fs::path m_Folder;
};

TEST_F(KelOutputThreadsTest, EveryThreadCommitsItsOwnOutputsWhole)
{
    KelOutputSignalGuard::Install();
    std::atomic<int> iFailures = 0;
    std::vector<std::thread> Threads;
    for (int i = 0; i < g_ciThreads; ++i)
        Threads.emplace_back([this, i, &iFailures] { CommitRounds(i, 30, &iFailures); });
    for (std::thread& Thread : Threads)
        Thread.join();
    EXPECT_EQ(iFailures.load(), 0);
    EXPECT_TRUE(TemporaryFiles().empty());
}

// Named temporary files of several threads, registered at once, and a
// SIGTERM while the threads commit: the process ends by it, every named
// file is gone, and every pair in place is one round's.
TEST_F(KelOutputThreadsTest, SignalRemovesEveryThreadsNamesAndWaitsForCommits)
{
    const pid_t iChild = fork();
    ASSERT_GE(iChild, 0);
    if (iChild == 0)
    {
        KelOutputSignalGuard::Install();
        std::atomic<int> iFailures = 0;
        std::atomic<int> iRegistered = 0;
        std::vector<std::string> Names;
        for (int i = 0; i < g_ciThreads; ++i)
            Names.push_back((m_Folder / (".kel" + std::to_string(900 + i) + ".tmp")).string());
        std::vector<std::thread> Threads;
        for (int i = 0; i < g_ciThreads; ++i)
            Threads.emplace_back(
                [&, i]
                {
                    std::ofstream(Names[static_cast<size_t>(i)]) << "named";
                    if (KelOutputSignalGuard::Register(Names[static_cast<size_t>(i)].c_str()) >= 0)
                        ++iRegistered;
                    for (;;)
                        CommitRounds(i, 1000, &iFailures);
                });
        while (iRegistered.load() < g_ciThreads)
            std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        kill(getpid(), SIGTERM);
        for (;;)
            pause();
    }
    int iStatus = 0;
    ASSERT_EQ(waitpid(iChild, &iStatus, 0), iChild);
    ASSERT_TRUE(WIFSIGNALED(iStatus)) << "exit status " << WEXITSTATUS(iStatus);
    EXPECT_EQ(WTERMSIG(iStatus), SIGTERM);
    EXPECT_TRUE(TemporaryFiles().empty());
    for (int i = 0; i < g_ciThreads; ++i)
    {
        const std::string sImage = Read(Name(i, ".bin"));
        const std::string sMap = Read(Name(i, ".map"));
        if (sImage.empty())
            continue; // killed before the image's first rename, or after its removal
        const std::string sRound = sImage.substr(0, sImage.find('\n')).substr(std::string("image").size());
        EXPECT_EQ(sMap.substr(0, sMap.find('\n')), "map" + sRound) << "thread " << i;
    }
}

} // namespace

#endif
