// Tests of InstanceLock: one holder at a time, released on destruction, bad names refused.
#include "platform/instance_lock.h"

#include <gtest/gtest.h>

#include <fcntl.h>

#include <filesystem>
#include <string>

#include "testing/scoped_orvek_root.h"

namespace {

using orvek::platform::InstanceLock;

// The tests take locks under a temporary root and check the outcome and the error text. Inner
// scopes decide when a lock ends, since only destruction releases it.
TEST(InstanceLockTest, OneHolderAtATimeUntilItEnds)
{
    orvek::testing::ScopedOrvekRoot root(false);
    {
        InstanceLock first("Orvek_Update.exe");
        ASSERT_TRUE(first.acquired()) << first.error();
        // A second open file description is a second instance, even in one process.
        InstanceLock second("Orvek_Update.exe");
        EXPECT_EQ(second.outcome(), InstanceLock::Outcome::kHeldElsewhere);
        // Being held elsewhere is a normal answer, not a failure, so it carries no error text.
        EXPECT_TRUE(second.error().empty());
        InstanceLock other("OrvekUpdateServico.exe");
        EXPECT_TRUE(other.acquired()) << other.error();

        const std::string file = (root.root() / "locks" / "Orvek_Update.exe.lock").string();
        // Opened without O_CREAT, so success proves that the lock file lies at this path.
        const int fd = ::open(file.c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    // The inner block has ended and destroyed first, so the same name is free again.
    InstanceLock again("Orvek_Update.exe");
    EXPECT_TRUE(again.acquired()) << again.error();
}

TEST(InstanceLockTest, RefusesNamesThatLeaveTheLockFolder)
{
    orvek::testing::ScopedOrvekRoot root(false);
    // The length 3 keeps the NUL inside the last name; without it the string would be just "a".
    for (const std::string& name : {std::string(), std::string("."), std::string(".."), std::string("../x"),
                                   std::string("a\\b"), std::string("a\0b", 3)}) {
        SCOPED_TRACE(name);
        InstanceLock lock(name);
        EXPECT_EQ(lock.outcome(), InstanceLock::Outcome::kFailed);
        EXPECT_FALSE(lock.error().empty());
    }
    // Joined unchecked, "../x" would give locks/../x.lock, which is this path.
    EXPECT_FALSE(std::filesystem::exists(root.root() / "x.lock"));
}

} // namespace
