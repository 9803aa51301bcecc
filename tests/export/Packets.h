#pragma once
// A local socket that keeps every write apart, so that a test can count the
// writes: each write into In() arrives as one packet.

#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

namespace dorvek::test {

class Packets {
public:
    Packets() { EXPECT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds_), 0); }
    ~Packets() {
        ::close(fds_[0]);
        ::close(fds_[1]);
    }
    Packets(const Packets&) = delete;
    Packets& operator=(const Packets&) = delete;

    int In() const { return fds_[1]; }
    // The packets that have arrived so far, without waiting.
    std::vector<std::string> Take() {
        std::vector<std::string> packets;
        std::string buffer(1 << 16, '\0');
        for (;;) {
            ssize_t n = ::recv(fds_[0], buffer.data(), buffer.size(), MSG_DONTWAIT);
            if (n <= 0) break; // nothing more now, or the writing end is closed
            packets.emplace_back(buffer.data(), static_cast<size_t>(n));
        }
        return packets;
    }

private:
    int fds_[2] = {-1, -1};
};

} // namespace dorvek::test
