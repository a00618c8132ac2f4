#pragma once

#include "TextFunctions.h"

#include <QString>

// Every text the table reader and writer show, in one place so that tests read them from here.
// `name` is the file's name, empty when the table came from memory.
namespace TabularMessages {

inline QString quotedName(const QString &name)
{
    return name.isEmpty() ? QString() : QStringLiteral(" «%1»").arg(cutPathForMessage(name));
}

inline QString atLine(int line, int column)
{
    if (column > 0)
        return QStringLiteral("Línea %1, columna %2: ").arg(line).arg(column);
    return QStringLiteral("Línea %1: ").arg(line);
}

inline QString fileMissing(const QString &name)
{
    return QStringLiteral("El archivo%1 no existe.").arg(quotedName(name));
}

inline QString fileUnreadable(const QString &name, const QString &reason)
{
    return QStringLiteral("No se puede leer el archivo%1: %2").arg(quotedName(name), reason);
}

inline QString fileIsFolder(const QString &name)
{
    return fileUnreadable(name, QStringLiteral("es una carpeta."));
}

inline QString fileTooLarge(const QString &name, qint64 size, qint64 maxBytes)
{
    return QStringLiteral("El archivo%1 ocupa %2 bytes, más que el límite de %3 bytes.")
        .arg(quotedName(name), spanishNumber(size), spanishNumber(maxBytes));
}

// The reason given inside damagedWorkbook's message.
inline QString memberTooLarge(const QString &member, qint64 maxBytes)
{
    return QStringLiteral("%1 se descomprime en más de %2 bytes, el límite de lo que se lee.")
        .arg(member, spanishNumber(maxBytes));
}

inline QString fileEmpty(const QString &name)
{
    return QStringLiteral("El archivo%1 está vacío.").arg(quotedName(name));
}

inline QString headerMissing(const QString &name)
{
    return QStringLiteral("El archivo%1 no tiene fila de encabezado: todas sus filas están vacías.")
        .arg(quotedName(name));
}

inline QString rowTooLong(int line, int column, int headerColumns)
{
    return atLine(line, column)
        + QStringLiteral("la fila tiene más celdas que las %1 columnas del encabezado.")
              .arg(headerColumns);
}

inline QString nullCharacter(int line, int column)
{
    return atLine(line, column)
        + QStringLiteral("la celda tiene un carácter nulo (código 0), que no se puede guardar. "
                         "Quítelo del archivo e intente de nuevo.");
}

inline QString cellTooLong(int line, int column, qsizetype length, qsizetype widest)
{
    return atLine(line, column)
        + QStringLiteral("la celda tiene %1 caracteres y ninguna columna admite más de %2.")
              .arg(spanishNumber(length), spanishNumber(widest));
}

// A workbook's cell whose text is cut off by the reader before its end: its length is unknown.
inline QString cellTooLongUncounted(int line, int column, qsizetype widest)
{
    return atLine(line, column)
        + QStringLiteral("la celda tiene más caracteres de los que se leen y ninguna columna "
                         "admite más de %1.")
              .arg(spanishNumber(widest));
}

inline QString malformedQuote(int line, int column)
{
    return atLine(line, column)
        + QStringLiteral("comillas mal puestas: un campo entre comillas debe cerrarlas antes de la "
                         "coma o del fin de línea, y una comilla dentro de él se escribe doble.");
}

inline QString notUtf8(int line)
{
    return atLine(line, 0)
        + QStringLiteral("el texto no está en UTF-8. Guarde el archivo como «CSV UTF-8».");
}

inline QString notWorkbook(const QString &name)
{
    return QStringLiteral("El archivo%1 no es un libro XLSX: es un archivo zip sin "
                          "xl/workbook.xml.")
        .arg(quotedName(name));
}

inline QString damagedWorkbook(const QString &name, const QString &reason)
{
    return QStringLiteral("El libro XLSX%1 está dañado: %2").arg(quotedName(name), reason);
}

inline QString cannotWrite(const QString &name, const QString &reason)
{
    return QStringLiteral("No se puede escribir el archivo%1: %2").arg(quotedName(name), reason);
}

inline QString sheetTooLong(int maxRows)
{
    return QStringLiteral("Una hoja XLSX admite como mucho %1 filas.").arg(spanishNumber(maxRows));
}

} // namespace TabularMessages
