#include "FileModes.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace VardelTest {

namespace {

// The capabilities by which the superuser reads, writes and searches through any file mode.
constexpr int overridingCapabilities[] = { CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER };

static_assert(_LINUX_CAPABILITY_U32S_3 == 2, "FileModesEnforced keeps two words of capabilities");

struct Capabilities {
    __user_cap_header_struct header { _LINUX_CAPABILITY_VERSION_3, 0 };
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] {};
};

// glibc has no wrapper for these; pid 0 in the header means the calling thread.
bool readCapabilities(Capabilities &capabilities)
{
    return syscall(SYS_capget, &capabilities.header, capabilities.data) == 0;
}

bool writeCapabilities(Capabilities &capabilities)
{
    return syscall(SYS_capset, &capabilities.header, capabilities.data) == 0;
}

QString systemError(const char *what)
{
    return QStringLiteral("%1: %2").arg(
        QLatin1String(what), QString::fromLocal8Bit(std::strerror(errno)));
}

} // namespace

FileModesEnforced::FileModesEnforced()
{
    Capabilities capabilities;
    if (!readCapabilities(capabilities)) {
        m_error = systemError("capget");
        return;
    }
    for (int index = 0; index < _LINUX_CAPABILITY_U32S_3; ++index)
        m_savedEffective[index] = capabilities.data[index].effective;
    for (int capability : overridingCapabilities)
        capabilities.data[CAP_TO_INDEX(capability)].effective &= ~CAP_TO_MASK(capability);
    if (!writeCapabilities(capabilities)) {
        m_error = systemError("capset");
        return;
    }
    m_changed = true;
}

FileModesEnforced::~FileModesEnforced()
{
    if (!m_changed)
        return;
    Capabilities capabilities;
    if (!readCapabilities(capabilities))
        return;
    // They stay permitted, so taking them up again is allowed.
    for (int index = 0; index < _LINUX_CAPABILITY_U32S_3; ++index)
        capabilities.data[index].effective = m_savedEffective[index];
    writeCapabilities(capabilities);
}

} // namespace VardelTest
