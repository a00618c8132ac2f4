#pragma once

#include "TextFunctions.h"

#include <QString>

// Every text the table reader and writer show, in one place so that tests read them from here.
// `name` is the file's name, empty when the table came from memory.
namespace TabularMessages {

// The leading space belongs to the result, so a frame can write "archivo%1" without a gap: "a.csv"
// gives "El archivo «a.csv» no existe." and an empty name gives "El archivo no existe."
inline QString quotedName(const QString &name)
{
    return name.isEmpty() ? QString() : QStringLiteral(" «%1»").arg(cutPathForMessage(name));
}

inline QString atLine(int line, int column)
{
    // A column of 0 or less means that only the line is known, as notUtf8() passes it.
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
    // Both values go into one arg() call, which replaces in a single pass: a "%2" inside a file
    // name stays text. The reason brings its own full stop, since nothing follows it.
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
    // The arg() binds to the literal after the plus sign, not to the joined text, so the numbers
    // from atLine() are already in place.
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

// How messages name a CSV file's separator: "coma", "punto y coma", "tabulador".
inline QString separatorName(char separator)
{
    switch (separator) {
    case ';':
        return QStringLiteral("punto y coma");
    case '\t':
        return QStringLiteral("tabulador");
    default:
        return QStringLiteral("coma");
    }
}

// What a listing says of how a CSV file's fields were told apart ("Separador: punto y coma"):
// nothing for the comma a CSV is meant to have, nor where there is no separator (a workbook, a
// header of one field).
inline QString separatorNote(char separator)
{
    if (separator != ';' && separator != '\t')
        return QString();
    return QStringLiteral("Separador: %1").arg(separatorName(separator));
}

inline QString ambiguousSeparator(int line, int column, char one, char other, int fields)
{
    return atLine(line, column)
        + QStringLiteral("el encabezado queda en %1 columnas tanto separado por %2 como por %3, "
                         "y no se adivina cuál separa los campos. Deje en la fila de títulos uno "
                         "solo de ellos entre las columnas (la coma, el punto y coma o el "
                         "tabulador) y ponga entre comillas el título que lleve el otro.")
              .arg(fields)
              .arg(separatorName(one), separatorName(other));
}

inline QString malformedQuote(int line, int column, char separator = ',')
{
    const QString before = separator == ',' ? QStringLiteral("de la coma")
                                            : QStringLiteral("del ") + separatorName(separator);
    return atLine(line, column)
        + QStringLiteral("comillas mal puestas: un campo entre comillas debe cerrarlas antes %1 o "
                         "del fin de línea, y una comilla dentro de él se escribe doble.")
              .arg(before);
}

// The character Windows-1252 gives `byte`, or a null string where it gives none: the code page
// such programs save text in where UTF-8 is not asked for.
inline QString windows1252(unsigned char byte)
{
    // 0x80 to 0x9F; the rest of the upper half is Latin-1's. Blanks are bytes without a character.
    static constexpr char16_t upper[32] = { u'€', u' ', u'‚', u'ƒ', u'„', u'…', u'†', u'‡', u'ˆ',
        u'‰', u'Š', u'‹', u'Œ', u' ', u'Ž', u' ', u' ', u'‘', u'’', u'“', u'”', u'•', u'–', u'—',
        u'˜', u'™', u'š', u'›', u'œ', u' ', u'ž', u'Ÿ' };
    if (byte < 0x80)
        return QString();
    if (byte >= 0xA0)
        return QString(QChar(char16_t(byte)));
    const char16_t c = upper[byte - 0x80];
    return c == u' ' ? QString() : QString(QChar(c));
}

// `byte` the first of the line that is not UTF-8.
inline QString notUtf8(int line, int column, unsigned char byte)
{
    const QString hex = QStringLiteral("%1").arg(byte, 2, 16, QChar(u'0')).toUpper();
    const QString character = windows1252(byte);
    const QString seen = character.isEmpty() || byte == 0xA0 || byte == 0xAD
        ? QStringLiteral("tiene el byte %1").arg(hex)
        : QStringLiteral("tiene el byte %1, que en Windows-1252 es «%2»").arg(hex, character);
    return atLine(line, column)
        + QStringLiteral("el texto no está en UTF-8: %1. Guarde de nuevo el archivo como CSV en "
                         "UTF-8: en la hoja de cálculo, el tipo «CSV UTF-8» o, entre las opciones "
                         "del texto, el juego de caracteres «Unicode (UTF-8)».")
              .arg(seen);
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

inline QString workbookLibraryMissing(const QString &library, const QString &reason)
{
    return QStringLiteral("No se pueden leer ni escribir libros XLSX: no se pudo cargar la "
                          "biblioteca %1 (%2). Vuelva a instalar el programa.")
        .arg(library, reason);
}

} // namespace TabularMessages
