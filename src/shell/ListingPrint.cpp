/*
 * Finds the module's report object by name among the application's owned objects and calls it
 * through Qt's meta-object system, so its class need not be known here.
 */
#include "ListingPrint.h"

#include "Ugnnorma.h"

#include <QMetaObject>

bool printListingPdf(const QString &fileName, const QString &itemType, QString &error)
{
    QObject *reports = nullptr;
    for (QObject *object : Application()->ownedObjects()) {
        if (object->objectName() == QLatin1String("DtmReporte")) {
            reports = object;
            break;
        }
    }
    if (!reports) {
        error = QStringLiteral("El módulo no tiene el módulo de datos del listado (DtmReporte).");
        return false;
    }
    QString failure;
    // The direct call finishes before the next line, so `failure` is already filled in. A false
    // result means the call could not be made, for instance because no invokable method matches
    // the name and argument types; a print that failed arrives as text in `failure`.
    if (!QMetaObject::invokeMethod(reports, "printListingPdf", Qt::DirectConnection,
            Q_RETURN_ARG(QString, failure), Q_ARG(QString, fileName), Q_ARG(QString, itemType))) {
        error = QStringLiteral("El módulo de datos del listado no puede imprimir el listado.");
        return false;
    }
    if (!failure.isEmpty()) {
        error = failure;
        return false;
    }
    return true;
}
