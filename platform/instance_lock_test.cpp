// Tests of InstanceLock: one holder at a time, released on destruction, bad names refused.
#include "platform/instance_lock.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "testing/scoped_orvek_root.h"

namespace {

namespace fs = std::filesystem;
using orvek::platform::InstanceLock;

// Takes real locks in a scoped root and checks who may hold them, what the lock file looks like
// afterwards and which names are refused. Holders are InstanceLock objects in this one process,
// which works because flock belongs to the open file description, not to the process. Block scopes
// decide when a lock ends, so the braces are part of the tests. The file-access test needs root,
// as it plays another user in a forked child.
TEST(InstanceLockTest, OneHolderAtATimeUntilItEnds)
{
    orvek::testing::ScopedOrvekRoot root(false);
    {
        InstanceLock first("Orvek_Update.exe");
        ASSERT_TRUE(first.acquired()) << first.error();
        // A second open file description is a second instance, even in one process.
        InstanceLock second("Orvek_Update.exe");
        EXPECT_EQ(second.outcome(), InstanceLock::Outcome::kHeldElsewhere);
        // Being held elsewhere is a normal answer, not a failure, so it carries no message.
        EXPECT_TRUE(second.error().empty());
        // Another name means another lock file, so it is free even while the first is held.
        InstanceLock other("OrvekUpdateServico.exe");
        EXPECT_TRUE(other.acquired()) << other.error();

    }
    // The block above closed its descriptors and so released the locks; the lock file left on disk
    // does not count as a holder.
    InstanceLock again("Orvek_Update.exe");
    EXPECT_TRUE(again.acquired()) << again.error();
}

TEST(InstanceLockTest, TheLockFileIsThisUsersAloneAndNoLinkIsFollowed)
{
    // Any user who may open the file may hold its flock and switch the
    // program off for good.
    if (::geteuid() != 0)
        GTEST_SKIP() << "trying another user's open needs root";
    orvek::testing::ScopedOrvekRoot root(false);
    const fs::path locks = root.root() / "locks";
    fs::create_directories(locks);
    // Makes both folders passable for other users, so that only the lock file's own owner and mode
    // can keep them out.
    for (const fs::path& p : {root.root(), locks})
        fs::permissions(p, fs::perms(0755));
    constexpr unsigned kOutro = 65534;
    // What another user can do with a lock file: open it, and hold its flock.
    auto outroSegura = [&](const fs::path& file) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            // Group before user, since the right to change groups goes with root. All three ids
            // are set, so no saved id lets the child turn back into root.
            if (::setresgid(kOutro, kOutro, kOutro) != 0 || ::setresuid(kOutro, kOutro, kOutro) != 0)
                ::_exit(2);
            // Reading rights are enough to take an exclusive flock, so this is the least access
            // that must be denied. The child exits with 0 when it got the lock, 1 when refused and
            // 2 when it could not change user; 3 below stands for a child that did not exit
            // normally.
            const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW);
            ::_exit(fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : 1);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 3;
    };

    struct Caso {
        const char* nome;
        std::function<void(const fs::path&)> preparar;
    } casos[] = {
        {"a new lock", [](const fs::path&) {}},
        {"one an older kit left readable by all",
         [](const fs::path& f) {
             std::ofstream(f).flush();
             fs::permissions(f, fs::perms(0644));
         }},
        {"one another user made, open for all", [&](const fs::path& f) {
             std::ofstream(f).flush();
             fs::permissions(f, fs::perms(0666));
             // ASSERT_EQ returns from the enclosing function without a value, so it fits here only
             // because the lambda returns void.
             ASSERT_EQ(::chown(f.c_str(), kOutro, kOutro), 0);
         }},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const fs::path file = locks / "Programa_Teste.exe.lock";
        fs::remove(file);
        c.preparar(file);
        {
            InstanceLock lock("Programa_Teste.exe");
            ASSERT_TRUE(lock.acquired()) << lock.error();
            const struct stat st = [&] { struct stat s {}; ::stat(file.c_str(), &s); return s; }();
            // The mask 07777 also covers the set-id and sticky bits, which must be clear.
            EXPECT_EQ(st.st_mode & 07777, 0600u);
            EXPECT_EQ(st.st_uid, ::geteuid());
        }
        // The lock was released at the end of the block above, so the 1 expected here comes from
        // the refused open and not from a flock still held.
        EXPECT_EQ(outroSegura(file), 1) << "another user opened the lock file";
    }

    // A link in the lock's place is refused, and its target stays as it was.
    const fs::path alvo = root.root() / "alvo.txt";
    std::ofstream(alvo) << "intocado";
    fs::permissions(alvo, fs::perms(0644));
    fs::remove(locks / "Programa_Teste.exe.lock");
    fs::create_symlink(alvo, locks / "Programa_Teste.exe.lock");
    InstanceLock pelaLigacao("Programa_Teste.exe");
    EXPECT_EQ(pelaLigacao.outcome(), InstanceLock::Outcome::kFailed);
    EXPECT_NE(pelaLigacao.error().find("Programa_Teste.exe.lock"), std::string::npos) << pelaLigacao.error();
    EXPECT_EQ(orvek::testing::readFile(alvo), "intocado");
    // Unchanged contents and mode together show that neither the open nor the later fchmod reached
    // the link's target.
    EXPECT_EQ(fs::status(alvo).permissions(), fs::perms(0644));
}

TEST(InstanceLockTest, RefusesNamesThatLeaveTheLockFolder)
{
    orvek::testing::ScopedOrvekRoot root(false);
    // The last name needs its length, or the string would end at the NUL and become the valid name
    // "a".
    for (const std::string& name : {std::string(), std::string("."), std::string(".."), std::string("../x"),
                                   std::string("a\\b"), std::string("a\0b", 3)}) {
        SCOPED_TRACE(name);
        InstanceLock lock(name);
        EXPECT_EQ(lock.outcome(), InstanceLock::Outcome::kFailed);
        EXPECT_FALSE(lock.error().empty());
    }
    // Where "../x" would have put its file: locks/../x.lock is x.lock in the root.
    EXPECT_FALSE(std::filesystem::exists(root.root() / "x.lock"));
}

} // namespace
