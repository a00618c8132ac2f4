/*
 * Throws EDatabaseError for a dataset, dropping the name prefix when objectName() is empty.
 */
#include "DataSetError.h"

#include "Exceptions.h"

#include <QObject>

void failOn(const QObject &dataSet, const QString &message)
{
    const QString name = dataSet.objectName();
    throw EDatabaseError((name.isEmpty() ? QString() : name + QStringLiteral(": ")) + message);
}
