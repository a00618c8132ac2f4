/*
 * Diverts the error display into two lists that grow together, so one index serves a message and
 * its details.
 */
#include "ShownErrors.h"

#include "Exceptions.h"

namespace VardelTest {

ShownErrors::ShownErrors()
{
    setDetailedErrorDisplay([this](const QString &message, const QString &details) {
        m_messages.append(message);
        m_details.append(details);
    });
}

ShownErrors::~ShownErrors()
{
    setErrorDisplay({});
}

} // namespace VardelTest
