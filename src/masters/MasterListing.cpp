#include "MasterListing.h"

#include "TextFunctions.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

namespace {

QString detailOf(const MasterLine &line)
{
    QStringList parts;
    for (const FieldChange &change : line.changes)
        parts << QStringLiteral("%1: %2 -> %3")
                     .arg(change.field, onOneLine(change.before), onOneLine(change.after));
    if (!line.message.isEmpty())
        parts << line.message;
    return parts.join(QStringLiteral("; "));
}

QString counted(int count, const char *one, const char *many)
{
    return QStringLiteral("%1 %2").arg(count).arg(QString::fromUtf8(count == 1 ? one : many));
}

} // namespace

namespace MasterListing {

QString text(const MasterLoadResult &result, bool dryRun)
{
    if (!result.error.isEmpty())
        return result.error + QStringLiteral("\nNo se escribió nada.\n");
    QList<QStringList> rows { { QStringLiteral("línea"), QStringLiteral("estado"),
        QStringLiteral("clave"), QStringLiteral("detalle") } };
    for (const MasterLine &line : result.lines)
        rows << QStringList { QString::number(line.line), MasterLoadTerms::statusLabel(line.status),
            onOneLine(line.key), detailOf(line) };
    QList<qsizetype> widths(rows.first().size(), 0);
    for (const QStringList &row : std::as_const(rows))
        for (qsizetype c = 0; c < row.size(); ++c)
            widths[c] = qMax(widths[c], row.at(c).size());
    QString listing;
    for (const QStringList &row : std::as_const(rows)) {
        QString line;
        for (qsizetype c = 0; c < row.size(); ++c)
            line += c + 1 < row.size() ? row.at(c).leftJustified(widths[c]) + QStringLiteral("  ")
                                       : row.at(c);
        listing += line.replace(u'\r', u' ').replace(u'\n', u' ').trimmed() + u'\n';
    }
    listing += QStringLiteral("%1, %2, %3, %4. ")
                   .arg(counted(result.count(LineStatus::New), "nueva", "nuevas"),
                       counted(result.count(LineStatus::Changed), "cambiada", "cambiadas"),
                       counted(result.count(LineStatus::Same), "igual", "iguales"),
                       counted(result.count(LineStatus::Refused), "rechazada", "rechazadas"));
    if (result.isRefused())
        listing += QStringLiteral("Hay líneas rechazadas: no se escribió nada.\n");
    else if (result.cancelled)
        listing += QStringLiteral("Carga cancelada: no se escribió nada.\n");
    else if (dryRun)
        listing += QStringLiteral("Prueba: no se escribió nada.\n");
    else if (const int rows = result.count(LineStatus::New) + result.count(LineStatus::Changed);
             rows == 1)
        listing += QStringLiteral("Se escribió 1 fila.\n");
    else
        listing += QStringLiteral("Se escribieron %1 filas.\n").arg(rows);
    return listing;
}

QByteArray json(const MasterLoadResult &result, const QString &master)
{
    QJsonArray lines;
    for (const MasterLine &line : result.lines) {
        QJsonArray changes;
        for (const FieldChange &change : line.changes)
            changes.append(QJsonObject { { QStringLiteral("field"), change.field },
                { QStringLiteral("before"), change.before },
                { QStringLiteral("after"), change.after } });
        lines.append(QJsonObject {
            { QStringLiteral("line"), line.line },
            { QStringLiteral("status"), MasterLoadTerms::statusKey(line.status) },
            { QStringLiteral("key"), line.key },
            { QStringLiteral("changes"), changes },
            { QStringLiteral("message"),
                line.message.isEmpty() ? QJsonValue() : QJsonValue(line.message) },
        });
    }
    return QJsonDocument(QJsonObject {
                             { QStringLiteral("master"), master },
                             { QStringLiteral("written"), result.written },
                             { QStringLiteral("error"),
                                 result.error.isEmpty() ? QJsonValue() : QJsonValue(result.error) },
                             { QStringLiteral("lines"), lines },
                         })
        .toJson(QJsonDocument::Indented);
}

} // namespace MasterListing
