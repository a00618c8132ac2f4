#include "WriteOrigin.h"

#include <utility>

namespace {
// Every write of the module runs in the user-interface thread; a worker writing rules of its own
// starts with no origin.
thread_local QString currentOrigin;
} // namespace

namespace WriteOrigin {

QString current()
{
    return currentOrigin;
}

Scope::Scope(QStringView origin)
    : m_outer(std::exchange(currentOrigin, origin.toString()))
{ }

Scope::~Scope()
{
    currentOrigin = m_outer;
}

} // namespace WriteOrigin
