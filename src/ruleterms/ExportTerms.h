#pragma once

#include "TextFunctions.h"

#include <QString>
#include <QStringView>

// What the export of a rule set says, in one place for the shell's command, the screen and the
// tests.
namespace ExportTerms {

inline constexpr QStringView dialogTitle = u"Exportar reglas";
inline constexpr QStringView fileFilterCsv = u"CSV UTF-8 (*.csv)";
inline constexpr QStringView fileFilterXlsx = u"Libro de Excel (*.xlsx)";
inline constexpr QStringView choiceQuestion = u"¿Qué reglas exporta?";
inline constexpr QStringView currentTabChoice = u"Solo las de la pestaña «%1»";
inline constexpr QStringView allTypesChoice = u"Las de todos los tipos";
inline constexpr QStringView progressLabel = u"Exportando las reglas…";
inline constexpr QStringView cancel = u"Cancelar";
inline constexpr QStringView cancelled = u"Exportación cancelada: no se escribió ningún archivo.";

// The count of rules written and where.
inline QString written(int rules, const QString &path)
{
    const QString count
        = rules == 1 ? QStringLiteral("1 regla") : QStringLiteral("%1 reglas").arg(rules);
    return QStringLiteral("Se escribieron %1 en «%2».").arg(count, cutPathForMessage(path));
}

} // namespace ExportTerms
