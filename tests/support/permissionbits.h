#pragma once

namespace qd70test {

// Makes permission bits count for the calling thread even when the tests run
// as root: drops the capabilities that let root read, write and search past
// them from the thread's effective set, and puts them back when destroyed.
// Linux keeps capabilities per thread; the program's file calls run on it.
class PermissionBitsEnforced
{
public:
    PermissionBitsEnforced();
    ~PermissionBitsEnforced();
    PermissionBitsEnforced(const PermissionBitsEnforced &) = delete;
    PermissionBitsEnforced &operator=(const PermissionBitsEnforced &) = delete;

    // False when the capabilities could not be dropped (the bits may not count).
    bool ok() const { return m_ok; }

private:
    bool m_ok = false;
    bool m_dropped = false;
    unsigned m_saved[2] = {0, 0};
};

} // namespace qd70test
