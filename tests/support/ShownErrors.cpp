#include "ShownErrors.h"

#include "Exceptions.h"

namespace VardelTest {

ShownErrors::ShownErrors()
{
    setErrorDisplay([this](const QString &message) { m_messages.append(message); });
}

ShownErrors::~ShownErrors()
{
    setErrorDisplay({});
}

} // namespace VardelTest
