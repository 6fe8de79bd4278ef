#pragma once

#include "shared/store/table.h"

#include <cstdint>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace zep::testing {

// Another workstation: a child process that opens a table on its own and holds a lock on it
// (the whole file, or one record) until release() or the end of the object. Locks are the
// operating system's, so the test's own process meets them as a second workstation would.
class HeldElsewhere {
public:
    enum class Lock { File, Record };

    HeldElsewhere(const std::string& tablePath, Lock lock, std::uint32_t recno = 0)
    {
        if (::pipe(m_toChild) != 0 || ::pipe(m_toParent) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            auto table = store::Table::open(tablePath);
            const bool held = table && (lock == Lock::File ? (*table)->lockFile()
                                                           : (*table)->lockRecord(recno));
            char c = held ? 'L' : 'E';
            (void)!::write(m_toParent[1], &c, 1);
            (void)!::read(m_toChild[0], &c, 1);
            ::_exit(0);
        }
        char got = 0;
        m_holding = m_pid > 0 && ::read(m_toParent[0], &got, 1) == 1 && got == 'L';
    }
    ~HeldElsewhere() { release(); }
    HeldElsewhere(const HeldElsewhere&) = delete;
    HeldElsewhere& operator=(const HeldElsewhere&) = delete;

    // Whether the child holds its lock.
    bool holding() const { return m_holding; }

    // The child lets go and ends.
    void release()
    {
        if (m_pid <= 0)
            return;
        const char go = 'G';
        (void)!::write(m_toChild[1], &go, 1);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        for (int fd : {m_toChild[0], m_toChild[1], m_toParent[0], m_toParent[1]})
            ::close(fd);
        m_pid = 0;
        m_holding = false;
    }

private:
    int m_toChild[2] = {-1, -1};
    int m_toParent[2] = {-1, -1};
    pid_t m_pid = 0;
    bool m_holding = false;
};

} // namespace zep::testing
