// Owning a file descriptor: when it is closed, and what closing says.
#include "unique_fd.h"

#include <gtest/gtest.h>

#include <fcntl.h>

#include <cerrno>

namespace {

using common::UniqueFd;

bool isOpen(int fd) {
    return ::fcntl(fd, F_GETFD) != -1;
}

// Two ends of a fresh pipe, each owned on its own.
struct Pipe {
    Pipe() {
        int ends[2] = {-1, -1};
        EXPECT_EQ(::pipe2(ends, O_CLOEXEC), 0);
        readEnd = UniqueFd(ends[0]);
        writeEnd = UniqueFd(ends[1]);
    }
    UniqueFd readEnd;
    UniqueFd writeEnd;
};

TEST(UniqueFd, MoveAssignmentClosesTheDescriptorHeldBefore) {
    Pipe pipe;
    const int before = pipe.readEnd.get();
    const int moved = pipe.writeEnd.get();
    UniqueFd source = std::move(pipe.writeEnd);
    EXPECT_FALSE(pipe.writeEnd);

    pipe.readEnd = std::move(source);

    // Closed now, not whenever the moved-from object goes away.
    EXPECT_FALSE(isOpen(before));
    EXPECT_EQ(pipe.readEnd.get(), moved);
    EXPECT_TRUE(isOpen(moved));
    // What a moved-from owner holds is the point here.
    EXPECT_FALSE(source); // NOLINT(bugprone-use-after-move)
}

TEST(UniqueFd, SelfMoveAssignmentKeepsTheDescriptor) {
    Pipe pipe;
    const int fd = pipe.readEnd.get();
    UniqueFd &same = pipe.readEnd;
    pipe.readEnd = std::move(same);
    EXPECT_EQ(pipe.readEnd.get(), fd);
    EXPECT_TRUE(isOpen(fd));
}

TEST(UniqueFd, ResetClosesOnceAndReturnsWhatCloseSaid) {
    Pipe pipe;
    const int fd = pipe.readEnd.get();
    EXPECT_EQ(pipe.readEnd.reset(), 0);
    EXPECT_FALSE(isOpen(fd));
    EXPECT_FALSE(pipe.readEnd);
    EXPECT_EQ(pipe.readEnd.reset(), 0) << "an empty one has nothing to close";

    // A descriptor that someone else closed already: close() fails, and so
    // does reset().
    const int other = pipe.writeEnd.get();
    ASSERT_EQ(::close(other), 0);
    errno = 0;
    EXPECT_EQ(pipe.writeEnd.reset(), -1);
    EXPECT_EQ(errno, EBADF);
}

} // namespace
