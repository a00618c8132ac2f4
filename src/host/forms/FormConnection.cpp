/*
 * Finds a component's connection by climbing its parents, starting above the component itself, and
 * looking only among each one's direct children.
 */
#include "FormConnection.h"

#include "SDCOMConnection.h"

#include <QObject>

SDCOMConnection *formConnection(const QObject *component)
{
    for (const QObject *ancestor = component ? component->parent() : nullptr; ancestor;
         ancestor = ancestor->parent())
        if (auto *connection = ancestor->findChild<SDCOMConnection *>(
                QStringLiteral("DCOMCnction"), Qt::FindDirectChildrenOnly))
            return connection;
    return nullptr;
}
