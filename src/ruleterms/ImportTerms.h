#pragma once

#include "TextFunctions.h"

#include <QLocale>
#include <QString>
#include <QStringView>

// What an import or a copy of rules tells its user about the file, its lines and what it will do,
// in one place for the shell's commands, the screen's dialogs and the tests. A refused line's
// reason where the screen would refuse the same rule is the screen's own (RuleMessages), but for an
// empty counter-account, told as empty in the check's words (FindingTerms).
namespace ImportTerms {

// The header.
inline QString unknownColumn(const QString &name, const QString &known)
{
    return QStringLiteral("La columna '%1' del encabezado no es de un archivo de reglas: las "
                          "columnas son %2.")
        .arg(cutForMessage(name), known);
}
inline QString repeatedColumn(const QString &name)
{
    return QStringLiteral("La columna '%1' aparece dos veces en el encabezado: deje una sola.")
        .arg(cutForMessage(name));
}
inline QString missingColumns(const QString &names)
{
    return QStringLiteral("Faltan en el encabezado las columnas %1: un archivo de reglas las "
                          "necesita todas.")
        .arg(names);
}

// A cell of a line, named by its column.
inline QString emptyCell(QStringView column)
{
    return QStringLiteral("La columna '%1' está vacía: la regla la necesita.").arg(column);
}
inline QString unknownLetter(const QString &letter, const QString &letters)
{
    return QStringLiteral("Tipo '%1' no válido: debe ser %2.").arg(cutForMessage(letter), letters);
}
inline QString notACode(QStringView column, const QString &value)
{
    return QStringLiteral("'%1' en la columna '%2' no es un código: debe ser un número entero "
                          "entre -32768 y 32767.")
        .arg(cutForMessage(value), column);
}
inline QString notANumber(QStringView column, const QString &value)
{
    return QStringLiteral("'%1' en la columna '%2' no es un número.")
        .arg(cutForMessage(value), column);
}
inline QString tooLong(QStringView column, const QString &value, int width)
{
    return QStringLiteral("'%1' en la columna '%2' tiene %3 caracteres y el campo admite como "
                          "máximo %4.")
        .arg(cutForMessage(value), column, QString::number(value.size()), QString::number(width));
}
inline QString notWindows1252(QStringView column, const QString &value, QStringView character)
{
    return QStringLiteral("'%1' en la columna '%2' contiene el carácter '%3', que el campo no "
                          "admite (solo caracteres de Windows-1252).")
        .arg(cutForMessage(value), column, character);
}

// Another line of the same file.
inline QString repeatedLine(int earlier)
{
    return QStringLiteral("Repite la regla de la línea %1: el mismo tipo, concepto y gasto.")
        .arg(QString::number(earlier));
}
// What a refusal for the general/particular expense rule clashes with.
inline QString clashWithLine(int line, int expense)
{
    return QStringLiteral("Choca con la regla de la línea %1 (gasto %2).")
        .arg(QString::number(line), QString::number(expense));
}
inline QString clashWithStored(int expense)
{
    return QStringLiteral("Choca con la regla guardada del gasto %1.")
        .arg(QString::number(expense));
}

// A line that writes nothing, or writes what does not mend it, over a stored rule with a fault the
// check finds (`code`, `message` in the check's words): information, never a refusal.
inline QString storedFault(const QString &code, const QString &message)
{
    return QStringLiteral("La regla guardada ya tiene un error que esta línea no corrige (%1): %2")
        .arg(code, message);
}

// A name column that is not the master's name: information only, never a refusal.
inline QString nameDiffers(QStringView column, const QString &given, const QString &master)
{
    return QStringLiteral("El nombre '%1' de la columna '%2' no es el del maestro: '%3'.")
        .arg(cutForMessage(given), column, master);
}

// A copy: a code of the source company that the target's master lacks and the map does not
// translate. `master` is the master's name as the map writes it.
inline QString missingInTarget(QStringView master, const QString &code, int target)
{
    return QStringLiteral("El código %1 del maestro '%2' no existe en la empresa %3 y el mapa de "
                          "códigos no lo traduce.")
        .arg(cutForMessage(code), master, QString::number(target));
}
inline QString sameNameSuggestion(
    QStringView master, const QString &code, const QString &target, const QString &name)
{
    return QStringLiteral("Maestro '%1': el código %2 podría ser el %3 de la empresa destino, "
                          "que tiene el mismo nombre (%4).")
        .arg(master, code, target, name);
}

// The map of codes.
inline QString badMapMaster(int line, const QString &master, const QString &known)
{
    return QStringLiteral("Línea %1 del mapa de códigos: el maestro '%2' no existe; los maestros "
                          "son %3.")
        .arg(QString::number(line), cutForMessage(master), known);
}
inline QString badMapCode(int line, const QString &code)
{
    return QStringLiteral("Línea %1 del mapa de códigos: '%2' no es un código del maestro.")
        .arg(QString::number(line), cutForMessage(code));
}
inline QString repeatedMapCode(int line, const QString &master, const QString &code)
{
    return QStringLiteral("Línea %1 del mapa de códigos: el código %2 del maestro '%3' ya tiene "
                          "equivalencia en una línea anterior.")
        .arg(QString::number(line), cutForMessage(code), master);
}

// What the apply will do, and did.
inline QString replacing(int count)
{
    return count == 1
        ? QStringLiteral("Se eliminará 1 regla de la empresa destino antes de copiar.")
        : QStringLiteral("Se eliminarán %1 reglas de la empresa destino antes de "
                         "copiar.")
              .arg(QString::number(count));
}
inline QString summary(int added, int changed, int same, int refused, int warnings)
{
    return QStringLiteral("Nuevas: %1, cambiadas: %2, iguales: %3, rechazadas: %4, avisos: %5")
        .arg(QString::number(added), QString::number(changed), QString::number(same),
            QString::number(refused), QString::number(warnings));
}
inline constexpr QStringView nothingWritten
    = u"Hay líneas rechazadas: no se grabó ninguna regla. Corrija el archivo y vuelva a importarlo.";
inline constexpr QStringView cancelled = u"Importación cancelada: no se grabó ninguna regla.";
inline QString applied(int added, int changed, int removed)
{
    return QStringLiteral("Grabado: %1, %2, %3.")
        .arg(spanishCount(added, u"regla nueva", u"reglas nuevas"),
            spanishCount(changed, u"cambiada", u"cambiadas"),
            spanishCount(removed, u"eliminada", u"eliminadas"));
}
inline QString refusedByDatabase(const QString &reason)
{
    return QStringLiteral("La base de datos rechazó los cambios y no se grabó ninguna regla: %1")
        .arg(reason);
}

// The lines of a preview (of an import, a copy or a load of a master) past those it holds, which
// a view of it leaves out but counts.
inline QString moreLines(int count)
{
    const QString number = QLocale(QLocale::Spanish, QLocale::Spain).toString(count);
    return count == 1 ? QStringLiteral("… y 1 línea más")
                      : QStringLiteral("… y %1 líneas más").arg(number);
}

// The outcome of a line, as machines and as people read it.
inline constexpr QStringView newKey = u"new";
inline constexpr QStringView changedKey = u"changed";
inline constexpr QStringView sameKey = u"same";
inline constexpr QStringView refusedKey = u"refused";
inline constexpr QStringView newLabel = u"Nueva";
inline constexpr QStringView changedLabel = u"Cambiada";
inline constexpr QStringView sameLabel = u"Igual";
inline constexpr QStringView refusedLabel = u"Rechazada";

// The titles of a preview's columns, in the order the listings show them.
inline constexpr QStringView lineTitle = u"Línea";
inline constexpr QStringView outcomeTitle = u"Estado";
inline constexpr QStringView typeTitle = u"Tipo";
inline constexpr QStringView itemTitle = u"Concepto";
inline constexpr QStringView expenseTitle = u"Gasto";
inline constexpr QStringView accountTitle = u"Cuenta Contable";
inline constexpr QStringView counterAccountTitle = u"Cuenta Contrapartida";
inline constexpr QStringView detailTitle = u"Detalle";

// A changed field in the detail column: "cuenta: 510506 -> 510510".
inline QString change(QStringView column, const QString &before, const QString &after)
{
    return QStringLiteral("%1: %2 -> %3").arg(column, before, after);
}

} // namespace ImportTerms
