/*
 * Reads the calling thread's capability sets with capget, clears two bits of the effective set and
 * writes the sets back with capset. The permitted set stays as it was, which is what lets the
 * destructor raise the bits again. Construction and destruction must happen on the same thread, as
 * both calls act on the caller.
 */
#include "support/permissionbits.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace qd70test {

namespace {

// Capabilities 1 and 2, both in the first 32-bit word: 2 | 4 = 6.
constexpr unsigned bypassBits = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);

bool capabilities(__user_cap_data_struct (&data)[2])
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return ::syscall(SYS_capget, &header, data) == 0;
}

bool setCapabilities(__user_cap_data_struct (&data)[2])
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return ::syscall(SYS_capset, &header, data) == 0;
}

} // namespace

PermissionBitsEnforced::PermissionBitsEnforced()
{
    __user_cap_data_struct data[2] = {};
    if (!capabilities(data))
        return;
    m_saved[0] = data[0].effective;
    m_saved[1] = data[1].effective;
    if ((data[0].effective & bypassBits) == 0) {
        m_ok = true;
        return;
    }
    data[0].effective &= ~bypassBits;
    m_ok = m_dropped = setCapabilities(data);
}

PermissionBitsEnforced::~PermissionBitsEnforced()
{
    if (!m_dropped)
        return;
    __user_cap_data_struct data[2] = {};
    if (!capabilities(data))
        return;
    data[0].effective = m_saved[0];
    data[1].effective = m_saved[1];
    setCapabilities(data);
}

} // namespace qd70test
