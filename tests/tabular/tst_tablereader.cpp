/*
 * Checks how TableReader turns CSV text and XLSX workbooks into a header and rows, and which
 * message, line and column it gives for input it refuses. Several tests are table-driven: a data
 * function lists inputs with their expected results, and the function of the same name without the
 * suffix runs once per entry. Input is built in memory, workbooks through makeZip and
 * workbookMembers, and reaches the reader as bytes or through a file in a temporary folder shared
 * by the whole run. Tests of the callbacks call TableReader::read directly; those that only need
 * the result collect it in a WholeTable.
 */
#include "TableReader.h"
#include "TabularMessages.h"
#include "WholeTable.h"
#include "ZipMaker.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace VardelTest;

namespace {

// The parameter type turns a string literal into a QByteArray before the template sees it;
// readWholeTable alone would deduce a character array. The type also decides what is read: a
// QByteArray is the content itself, a QString is a path.
WholeTable readBytes(const QByteArray &content)
{
    return readWholeTable(content);
}
WholeTable readPath(const QString &path, const TableReadOptions &options = {})
{
    return readWholeTable(path, options);
}

// One cell of a sheet's XML. With type "s" the value is an index into the shared strings, so
// cell("A1", "0", "s") shows the first of them; with no type it is a number. Nothing is escaped,
// so the value must already be valid XML text.
QByteArray cell(const QByteArray &reference, const QByteArray &value, const QByteArray &type = {})
{
    const QByteArray typed = type.isEmpty() ? QByteArray() : " t=\"" + type + "\"";
    return "<c r=\"" + reference + "\"" + typed + "><v>" + value + "</v></c>";
}

} // namespace

class TableReaderTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before every test function and every data row, so that a folder that could not be
    // created is reported as such and not as a wrong message from the reader.
    void init() { QVERIFY(m_folder.isValid()); }

    // In the messages %1 stands for the path, which is known only once the file is written. Line
    // and column count from 1; 0 and 0 mean that the refusal concerns the file as a whole and no
    // single cell.
    void badFileIsRefusedWithItsPlace_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("line");
        QTest::addColumn<int>("column");

        QTest::newRow("an empty file says so")
            << QByteArray() << "El archivo «%1» está vacío." << 0 << 0;
        QTest::newRow("a byte-order mark alone is an empty file")
            << QByteArray("\xEF\xBB\xBF") << "El archivo «%1» está vacío." << 0 << 0;
        const QString noHeader
            = "El archivo «%1» no tiene fila de encabezado: todas sus filas están vacías.";
        QTest::newRow("blank lines only have no header")
            << QByteArray("\r\n\r\n") << noHeader << 0 << 0;
        QTest::newRow("rows of empty cells only have no header")
            << QByteArray(",,\r\n\"\",\r\n") << noHeader << 0 << 0;
        QTest::newRow("a row longer than the header names its first extra cell")
            << QByteArray("tipo,concepto\r\nC,1\r\nC,2,,x\r\n")
            << "Línea 3, columna 4: la fila tiene más celdas que las 2 columnas del encabezado."
            << 3 << 4;
        QTest::newRow("lines are counted with the newlines inside a quoted field")
            << QByteArray("a,b\r\n\"uno\r\ndos\",1\r\n3,4,5\r\n")
            << "Línea 4, columna 3: la fila tiene más celdas que las 2 columnas del encabezado."
            << 4 << 3;
        const QString quote
            = ": comillas mal puestas: un campo entre comillas debe cerrarlas antes "
              "de la coma o del fin de línea, y una comilla dentro de él se escribe "
              "doble.";
        QTest::newRow("text after a closing quote is a malformed quote")
            << QByteArray("a,b\r\n1,\"dos\"x\r\n") << "Línea 2, columna 2" + quote << 2 << 2;
        QTest::newRow("a quote left open at the end names the line where its record began")
            << QByteArray("a,b\r\n1,2\r\n3,\"abierta\r\nsigue") << "Línea 3, columna 2" + quote << 3
            << 2;
        QTest::newRow("lines ended by a carriage return alone are counted one by one")
            << QByteArray("tipo,concepto\rC,1\rC,2\rC,3,,x\r")
            << "Línea 4, columna 4: la fila tiene más celdas que las 2 columnas del encabezado."
            << 4 << 4;
        QTest::newRow("lines ended every way in one file are each counted once")
            << QByteArray("tipo,concepto\nC,1\r\nC,2\r\rC,3\n\"x\ry\",4,,x\r")
            << "Línea 6, columna 4: la fila tiene más celdas que las 2 columnas del encabezado."
            << 6 << 4;
        // The null is added as a single character because a QByteArray made from a literal ends at
        // the first null, which would lose the rest of the row.
        QTest::newRow("a null character in a cell is refused with its line and column")
            << QByteArray("tipo,concepto,observaciones\r\nC,1,bien\r\nC,2,mal") + '\0'
                + QByteArray("dito\r\n")
            << "Línea 3, columna 3: la celda tiene un carácter nulo (código 0), que no se puede "
               "guardar. Quítelo del archivo e intente de nuevo."
            << 3 << 3;
        // In a workbook _x0000_ is the escape for character 0, so the null appears only once the
        // text is decoded. The place comes from the cell that uses the string, B5, and from the
        // row's own number: row 5 is the second row in the sheet.
        QTest::newRow("a null character in a workbook's escaped text is refused with its cell")
            << makeZip(workbookMembers("<row r=\"1\">" + cell("A1", "0", "s") + cell("B1", "0", "s")
                       + "</row><row r=\"5\">" + cell("A5", "0", "s") + cell("B5", "1", "s")
                       + "</row>",
                   "<si><t>tipo</t></si><si><t>a_x0000_b</t></si>"))
            << "Línea 5, columna 2: la celda tiene un carácter nulo (código 0), que no se puede "
               "guardar. Quítelo del archivo e intente de nuevo."
            << 5 << 2;
        const QString saveAsUtf8
            = ". Guarde de nuevo el archivo como CSV en UTF-8: en la hoja de cálculo, el tipo "
              "«CSV UTF-8» o, entre las opciones del texto, el juego de caracteres «Unicode "
              "(UTF-8)».";
        QTest::newRow("Latin-1 text is not UTF-8 and names the line of the first bad byte")
            << QByteArray("a,b\r\n\"uno\r\ndos\",2\r\nJos\xE9,3\r\n")
            << "Línea 4, columna 1: el texto no está en UTF-8: tiene el byte E9, que en "
               "Windows-1252 es «é»"
                + saveAsUtf8
            << 4 << 1;
        QTest::newRow("a Windows-1252 file saved by a spreadsheet names the field and the euro")
            << QByteArray("tipo;concepto;observaciones\r\nC;1;bien\r\nC;2;\x80 100\r\n")
            << "Línea 3, columna 3: el texto no está en UTF-8: tiene el byte 80, que en "
               "Windows-1252 es «€»"
                + saveAsUtf8
            << 3 << 3;
        QTest::newRow("a bad byte inside a quoted field counts only the separators outside")
            << QByteArray("a;b;c\r\n1;\"uno\r\ndos;tr\xE9s\";3\r\n")
            << "Línea 3, columna 2: el texto no está en UTF-8: tiene el byte E9, que en "
               "Windows-1252 es «é»"
                + saveAsUtf8
            << 3 << 2;
        // Windows-1252 assigns no character to 81, so the message leaves out the part that says
        // what the byte would be.
        QTest::newRow("a byte no code page gives is named alone")
            << QByteArray("a\tb\r\n1\t\x81\r\n")
            << "Línea 2, columna 2: el texto no está en UTF-8: tiene el byte 81" + saveAsUtf8 << 2
            << 2;
        // A semicolon splits this header into "tipo" and "concepto,gasto", a comma into
        // "tipo;concepto" and "gasto". Two columns each way is a tie, and the reader refuses it
        // instead of preferring one separator.
        QTest::newRow("a header split as much by a semicolon as by a comma is refused")
            << QByteArray("tipo;concepto,gasto\r\nC;1,10\r\n")
            << "Línea 1, columna 2: el encabezado queda en 2 columnas tanto separado por punto y "
               "coma como por coma, y no se adivina cuál separa los campos. Deje en la fila de "
               "títulos uno solo de ellos entre las columnas (la coma, el punto y coma o el "
               "tabulador) y ponga entre comillas el título que lleve el otro."
            << 1 << 2;
        QTest::newRow("an ambiguous header after blank rows names its own line")
            << QByteArray("\r\n;;\r\na\tb;c\r\n")
            << "Línea 3, columna 2: el encabezado queda en 2 columnas tanto separado por "
               "tabulador como por punto y coma, y no se adivina cuál separa los campos. Deje en "
               "la fila de títulos uno solo de ellos entre las columnas (la coma, el punto y coma "
               "o el tabulador) y ponga entre comillas el título que lleve el otro."
            << 3 << 2;
        QTest::newRow("a malformed quote in a semicolon file names the semicolon")
            << QByteArray("a;b\r\n1;\"dos\"x\r\n")
            << "Línea 2, columna 2: comillas mal puestas: un campo entre comillas debe cerrarlas "
               "antes del punto y coma o del fin de línea, y una comilla dentro de él se escribe "
               "doble."
            << 2 << 2;
        QTest::newRow("a zip without a workbook is not a workbook")
            << makeZip({ { "notas.txt", "hola" } })
            << "El archivo «%1» no es un libro XLSX: es un archivo zip sin xl/workbook.xml." << 0
            << 0;
        // A zip keeps its index at the end, so the first 120 bytes still begin like an archive but
        // have lost it.
        QTest::newRow("a workbook cut short is damaged")
            << makeZip(workbookMembers(cell("A1", "1"))).left(120)
            << "El libro XLSX «%1» está dañado: no se puede abrir como archivo zip (falta su "
               "índice); puede que esté incompleto."
            << 0 << 0;
        // The cell is never closed, so the parser stops at the end tag of the row, which takes up
        // characters 139 to 144 of the sheet. The count includes the opening text that
        // workbookMembers puts before the rows, so a change there moves this column.
        QTest::newRow("a sheet that is not well-formed XML is damaged")
            << makeZip(workbookMembers("<row r=\"1\"><c r=\"A1\"><v>1</v></row>"))
            << "El libro XLSX «%1» está dañado: xl/worksheets/datos.xml no es XML válido (línea 1, "
               "columna 144)."
            << 0 << 0;
        // The table holds one string, whose index is 0, so index 3 leads nowhere. The row is named
        // in the message only; the error's line and column stay 0, as for other damaged workbooks.
        QTest::newRow("a shared string that is not in the table is damaged")
            << makeZip(workbookMembers(
                   "<row r=\"1\">" + cell("A1", "3", "s") + "</row>", "<si><t>uno</t></si>"))
            << "El libro XLSX «%1» está dañado: xl/worksheets/datos.xml, fila 1: la cadena "
               "compartida «3» no existe."
            << 0 << 0;
        // Entry 1 of the list is xl/workbook.xml. Replacing its content keeps the archive
        // recognisable as a workbook while leaving no sheet to read.
        ZipMembers noSheets = workbookMembers({});
        noSheets[1].second = "<workbook><sheets/></workbook>";
        QTest::newRow("a workbook without sheets is damaged")
            << makeZip(noSheets) << "El libro XLSX «%1» está dañado: no tiene ninguna hoja." << 0
            << 0;
        // The column comes from the reference D6 and not from the cell's position, which is second
        // in its row.
        QTest::newRow("a workbook row longer than its header names the cell's column")
            << makeZip(workbookMembers("<row r=\"1\">" + cell("A1", "1") + "</row><row r=\"6\">"
                   + cell("A6", "2") + cell("D6", "4") + "</row>"))
            << "Línea 6, columna 4: la fila tiene más celdas que las 1 columnas del encabezado."
            << 6 << 4;
    }

    void badFileIsRefusedWithItsPlace()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        QFETCH(int, line);
        QFETCH(int, column);
        const QString path = write(content);

        const WholeTable fromFile = readPath(path);
        QVERIFY(!fromFile.ok);
        // replace() changes the string in place, so it works on a copy: the memory check below
        // still needs the %1. Unlike arg(), it also leaves alone the messages that name no file.
        QCOMPARE(
            fromFile.error.message, QString(message).replace("%1", QDir::toNativeSeparators(path)));
        QCOMPARE(fromFile.error.line, line);
        QCOMPARE(fromFile.error.column, column);

        // From memory the same refusal, without a file's name.
        const WholeTable fromMemory = readBytes(content);
        QVERIFY(!fromMemory.ok);
        QCOMPARE(fromMemory.error.line, line);
        QCOMPARE(fromMemory.error.column, column);
        // Taking out the quoted name with the space before it turns "El archivo «%1» está vacío."
        // into "El archivo está vacío.", the wording for content that has no path.
        QCOMPARE(fromMemory.error.message, message.replace(" «%1»", QString()));
    }

    // The entry for the missing file must come before the one for the folder: both use the same
    // path, and the folder, once made, stays for the rest of the run.
    void fileThatCannotBeReadIsRefused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("a missing file") << "missing"
                                        << "El archivo «%1» no existe.";
        QTest::newRow("a folder") << "folder"
                                  << "No se puede leer el archivo «%1»: es una carpeta.";
        QTest::newRow("a file past the size limit")
            << "large"
            << "El archivo «%1» ocupa 11 bytes, más que el límite de 10 bytes.";
        QTest::newRow("a size of ten figures is grouped by threes from the right")
            << "huge"
            << "El archivo «%1» ocupa 1.073.741.824 bytes, más que el límite de 10 bytes.";
    }

    void fileThatCannotBeReadIsRefused()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        // For "missing" nothing is created here. The name has no number, so it cannot clash with
        // the files that write() makes.
        QString path = m_folder.filePath(QStringLiteral("tabla"));
        if (kind == u"folder")
            QVERIFY(QDir().mkdir(path));
        else if (kind == u"large")
            path = write("a,b\r\n1,2345");
        else if (kind == u"huge") {
            // The 5 bytes written are extended to 1,073,741,824, which has ten digits. That shows
            // the grouping starts from the right: 1.073.741.824.
            path = write("a,b\r\n");
            QFile sparse(path); // holes: no gigabyte is written
            QVERIFY(sparse.resize(1073741824));
        }
        // The text of the "large" entry is 3 + 2 + 6 = 11 bytes, one more than this limit. The
        // missing file and the folder get the same option but must be refused for their own
        // reasons.
        TableReadOptions options;
        options.maxBytes = 10;
        const WholeTable table = readPath(path, options);
        QVERIFY(!table.ok);
        QCOMPARE(table.error.message, message.arg(QDir::toNativeSeparators(path)));
    }

    // A few kilobytes of zip can hold shared strings of any size, and those are held whole.
    void sharedStringsPastTheSizeLimitAreRefused()
    {
        // 65,536 equal letters compress to very little, while unpacked they are twice the first
        // limit of 32,768 bytes.
        const QByteArray longText(64 * 1024, 'a');
        const QByteArray workbook = makeZip(workbookMembers(
            "<row r=\"1\">" + cell("A1", "0", "s") + "</row>", "<si><t>" + longText + "</t></si>"));
        const QString path = write(workbook);
        TableReadOptions options;
        options.maxBytes = 32 * 1024;
        // Makes sure that the file itself is within the limit; otherwise the refusal would come
        // from the size of the file and prove nothing about the strings.
        QVERIFY(workbook.size() < options.maxBytes);
        const WholeTable table = readPath(path, options);
        QVERIFY(!table.ok);
        QCOMPARE(table.error.message,
            QStringLiteral("El libro XLSX «%1» está dañado: xl/cadenas.xml se descomprime en más "
                           "de 32.768 bytes, el límite de lo que se lee.")
                .arg(QDir::toNativeSeparators(path)));
        // The same file passes once the limit has room for the unpacked text, so it was the limit,
        // and no other defect of the workbook, that caused the refusal.
        options.maxBytes = 256 * 1024;
        const WholeTable within = readPath(path, options);
        QVERIFY2(within.ok, qPrintable(within.error.message));
        QCOMPARE(within.header, QStringList { QString::fromLatin1(longText) });
    }

    // 256LL << 20 is 268,435,456 bytes, or 256 MiB.
    void defaultSizeLimitIsDocumented() { QCOMPARE(TableReadOptions().maxBytes, 256LL << 20); }

    // A cell longer than any column is refused where it is, before a row with it is handed over.
    void aCellPastTheWidestColumnIsRefusedWhereItIs_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("line");
        QTest::addColumn<int>("column");
        QTest::addColumn<qsizetype>("length"); // 0 when the reader cut the text off unread

        // One character more than the limit of 10 that the test sets, so these entries check the
        // exact boundary.
        const QByteArray longText(11, 'x');
        QTest::newRow("a CSV cell of the body names its line and column")
            << QByteArray("a,b\r\n1,2\r\n3," + longText + "\r\n") << 3 << 2 << qsizetype(11);
        QTest::newRow("a CSV cell of the header too")
            << QByteArray("a," + longText + "\r\n1,2\r\n") << 1 << 2 << qsizetype(11);
        // Each ñ takes two bytes in UTF-8: the cell has 22 bytes, and the length reported must be
        // 11.
        QTest::newRow("a CSV cell counts characters, not bytes")
            << QByteArray("a\r\n" + QByteArray("\xC3\xB1").repeated(11) + "\r\n") << 2 << 1
            << qsizetype(11);
        const QByteArray header = "<row r=\"1\">" + cell("A1", "1") + cell("B1", "2") + "</row>";
        QTest::newRow("a workbook's shared string is refused at the first cell that uses it")
            << makeZip(workbookMembers(header + "<row r=\"2\">" + cell("A2", "0", "s")
                       + "</row><row r=\"5\">" + cell("A5", "1") + cell("B5", "1", "s")
                       + "</row><row r=\"6\">" + cell("A6", "1", "s") + "</row>",
                   "<si><t>corto</t></si><si><t>" + QByteArray(5'000, 'x') + "</t></si>"))
            << 5 << 2 << qsizetype(5'000);
        // Each run has 3 characters, well within the limit, so only their sum, 1,000 times 3, can
        // reveal that the cell is too long.
        QTest::newRow("a workbook's inline string of many runs")
            << makeZip(workbookMembers(header + "<row r=\"3\"><c r=\"B3\" t=\"inlineStr\"><is>"
                   + QByteArray("<r><t>xyz</t></r>").repeated(1'000) + "</is></c></row>"))
            << 3 << 2 << qsizetype(3'000);
        QTest::newRow("a workbook's number") << makeZip(
            workbookMembers(header + "<row r=\"2\">" + cell("A2", QByteArray(11, '7')) + "</row>"))
                                             << 2 << 1 << qsizetype(11);
        // The XML reader holds a text whole before it hands it over: the reader cuts it off.
        QTest::newRow("a workbook's text too long to be read whole")
            << makeZip(workbookMembers(header + "<row r=\"4\">" + cell("A4", "1")
                   + cell("B4", QByteArray(1'000'000, '7')) + "</row>"))
            << 4 << 2 << qsizetype(0);
    }

    void aCellPastTheWidestColumnIsRefusedWhereItIs()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, line);
        QFETCH(int, column);
        QFETCH(qsizetype, length);
        TableReadOptions options;
        options.maxCellLength = 10;
        int rows = 0;
        TableError error;
        const bool read = TableReader::read(
            content, [](const QStringList &) { return true; },
            [&](const TableRow &row) {
                // Rows before the refused line add 1 each and there are only a few, while a row on
                // that line or after it adds 100. One sum below 100 thus proves that none of the
                // latter came through.
                rows += row.line < line ? 1 : 100;
                return true;
            },
            error, options);
        QVERIFY(!read);
        QCOMPARE(error.line, line);
        QCOMPARE(error.column, column);
        // The expected text comes from the same functions that word the message, so this checks
        // which of the two was chosen and with what numbers, not the Spanish wording.
        QCOMPARE(error.message,
            length > 0 ? TabularMessages::cellTooLong(line, column, length, 10)
                       : TabularMessages::cellTooLongUncounted(line, column, 10));
        QVERIFY2(rows < 100, "a row from the refused line on was handed over");
        // Without the bound the same cell is read whole.
        QVERIFY2(readWholeTable(content).ok, qPrintable(readWholeTable(content).error.message));
    }

    // The counterpart of the test above: exactly 10 characters must pass, in a CSV as in a
    // workbook. In the workbook, string 1 has 99 characters, but the cells refer only to strings 0
    // and 2.
    void cellsWithinTheWidestColumnAreReadWhole()
    {
        const QByteArray ten(10, 'x');
        TableReadOptions options;
        options.maxCellLength = 10;
        const WholeTable csv = readWholeTable("a,b\r\n1," + ten + "\r\n", options);
        QVERIFY2(csv.ok, qPrintable(csv.error.message));
        QCOMPARE(csv.cells(), QList<QStringList>({ { "1", ten } }));
        // A shared string past the bound that no cell uses costs nothing.
        const WholeTable book
            = readWholeTable(makeZip(workbookMembers("<row r=\"1\">" + cell("A1", "0", "s")
                                     + "</row><row r=\"2\">" + cell("A2", "2", "s") + "</row>",
                                 "<si><t>a</t></si><si><t>" + QByteArray(99, 'y')
                                     + "</t></si><si><t>" + ten + "</t></si>")),
                options);
        QVERIFY2(book.ok, qPrintable(book.error.message));
        QCOMPARE(book.header, QStringList { "a" });
        QCOMPARE(book.cells(), QList<QStringList>({ { ten } }));
    }

    // Spreadsheets where the comma is the decimal mark save a semicolon between fields.
    void theSeparatorIsTheOneThatSplitsTheHeaderMost_data()
    {
        QTest::addColumn<QByteArray>("content");
        // The separator travels as an int, with 0 for a header of a single column, where there is
        // nothing to split.
        QTest::addColumn<int>("separator");
        QTest::addColumn<QStringList>("header");
        QTest::addColumn<QStringList>("firstRow");
        QTest::addColumn<int>("firstLine");

        QTest::newRow("a comma file is read as ever")
            << QByteArray("tipo,valor\r\nC,\"1,5\"\r\n") << int(',')
            << QStringList { "tipo", "valor" } << QStringList { "C", "1,5" } << 2;
        // The body has more commas than the header has semicolons, but only the header decides.
        QTest::newRow("a semicolon file keeps its commas inside the fields")
            << QByteArray("tipo;valor;nota\r\nC;1234,5;Bonos, ventas\r\n") << int(';')
            << QStringList { "tipo", "valor", "nota" }
            << QStringList { "C", "1234,5", "Bonos, ventas" } << 2;
        QTest::newRow("a semicolon file with a byte-order mark, LF ends and a quoted field")
            << QByteArray("\xEF\xBB\xBFtipo;nota\nC;\"uno; \"\"dos\"\"\"\n") << int(';')
            << QStringList { "tipo", "nota" } << QStringList { "C", "uno; \"dos\"" } << 2;
        QTest::newRow("a tab file")
            << QByteArray("tipo\tvalor\rC\t1,5\r") << int('\t') << QStringList { "tipo", "valor" }
            << QStringList { "C", "1,5" } << 2;
        // The semicolon gives three titles and the comma two, so there is no tie and the comma
        // stays part of "nombre, apellido".
        QTest::newRow("the separator with more fields wins over a comma in a title")
            << QByteArray("tipo;nombre, apellido;valor\r\nC;Pérez, Ana;1\r\n") << int(';')
            << QStringList { "tipo", "nombre, apellido", "valor" }
            << QStringList { "C", "Pérez, Ana", "1" } << 2;
        // Outside the quotes there is one comma and no semicolon. Counting the two inside would
        // give three fields and pick the wrong separator.
        QTest::newRow("a separator inside quotes is not counted")
            << QByteArray("\"a;b;c\",d\r\n1,2\r\n") << int(',') << QStringList { "a;b;c", "d" }
            << QStringList { "1", "2" } << 2;
        QTest::newRow("rows of separators alone before the header are blank")
            << QByteArray(";;;\r\n\r\n,\t\r\ntipo;valor\r\nC;1\r\n") << int(';')
            << QStringList { "tipo", "valor" } << QStringList { "C", "1" } << 5;
        QTest::newRow("a title quoted across two lines is counted whole")
            << QByteArray("\"ti\r\npo\";valor;nota\r\nC;1;x\r\n") << int(';')
            << QStringList { "ti\r\npo", "valor", "nota" } << QStringList { "C", "1", "x" } << 3;
        QTest::newRow("a header without any separator is one column")
            << QByteArray("valor\r\n15\r\n") << 0 << QStringList { "valor" } << QStringList { "15" }
            << 2;
    }

    void theSeparatorIsTheOneThatSplitsTheHeaderMost()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, separator);
        QFETCH(QStringList, header);
        QFETCH(QStringList, firstRow);
        QFETCH(int, firstLine);

        const WholeTable table = readBytes(content);
        QVERIFY2(table.ok, qPrintable(table.error.message));
        QCOMPARE(table.format, TableFormat::Csv);
        QCOMPARE(int(table.separator), separator);
        QCOMPARE(table.header, header);
        QVERIFY(!table.rows.isEmpty());
        QCOMPARE(table.rows.first().cells, firstRow);
        QCOMPARE(table.rows.first().line, firstLine);
    }

    // Where the separator is known before the header is handed over, a reader of amounts can
    // read each row by it.
    void theSeparatorIsKnownWhenTheHeaderIsHandedOver()
    {
        // The reader fills this object while it works. The header callback copies the separator at
        // the moment it is called, and the initial 'x' would show that the callback never ran.
        TableSource source;
        char seenAtHeader = 'x';
        TableError error;
        QVERIFY(TableReader::read(
            QByteArray("a\tb\r\n1\t2\r\n"),
            [&](const QStringList &) {
                seenAtHeader = source.separator;
                return true;
            },
            [](const TableRow &) { return true; }, error, {}, &source));
        QCOMPARE(seenAtHeader, '\t');
        // A workbook has none.
        const WholeTable book = readBytes(makeZip(
            workbookMembers("<row r=\"1\">" + cell("A1", "1") + cell("B1", "2") + "</row>")));
        QVERIFY2(book.ok, qPrintable(book.error.message));
        QCOMPARE(book.format, TableFormat::Xlsx);
        QCOMPARE(book.separator, '\0');
    }

    void csvCellsAreTheTextAsStored()
    {
        const WholeTable table = readBytes("\xEF\xBB\xBF tipo ,concepto,cuenta\r\n"
                                           "C,\"0510\",\"dice \"\"sí\"\", luego\"\n"
                                           "\r\n"
                                           ",,\r\n"
                                           "A,  7 ,\"uno\ndos\"\r\n"
                                           "P");
        QVERIFY2(table.ok, qPrintable(table.error.message));
        QCOMPARE(table.format, TableFormat::Csv);
        QCOMPARE(table.header, QStringList({ "tipo", "concepto", "cuenta" }));
        QCOMPARE(table.rows.size(), 3);
        QCOMPARE(table.rows[0].line, 2);
        QCOMPARE(table.rows[0].cells, QStringList({ "C", "0510", "dice \"sí\", luego" }));
        QCOMPARE(table.rows[1].line, 5);
        QCOMPARE(table.rows[1].cells, QStringList({ "A", "  7 ", "uno\ndos" }));
        QCOMPARE(table.rows[2].line, 7);
        QCOMPARE(table.rows[2].cells, QStringList({ "P", "", "" }));
    }

    // What a CSV writer puts before a text a spreadsheet would run as a formula.
    void csvApostropheBeforeAFormulaIsTakenAway_data()
    {
        QTest::addColumn<QByteArray>("field");
        QTest::addColumn<QString>("text");
        QTest::newRow("before an equals sign") << QByteArray("'=1+1") << "=1+1";
        QTest::newRow("before a plus sign") << QByteArray("'+SUM(1+1)") << "+SUM(1+1)";
        QTest::newRow("before a minus sign") << QByteArray("'-2+3") << "-2+3";
        QTest::newRow("before an at sign") << QByteArray("'@cmd") << "@cmd";
        QTest::newRow("before a tab") << QByteArray("\"'\tx\"") << "\tx";
        QTest::newRow("before a carriage return") << QByteArray("\"'\r=x\"") << "\r=x";
        // Only the first apostrophe goes, so a text that really begins with an apostrophe before a
        // formula survives being written and read again.
        QTest::newRow("one of two before a formula") << QByteArray("''=x") << "'=x";
        // This and the next two entries keep their apostrophe: it is removed only as the first
        // character and with a formula sign, a tab or a carriage return behind it, or another
        // apostrophe that leads to one.
        QTest::newRow("none before plain text") << QByteArray("'hola") << "'hola";
        QTest::newRow("none when it is alone") << QByteArray("'") << "'";
        QTest::newRow("none when it is not first") << QByteArray("a'=b") << "a'=b";
    }

    void csvApostropheBeforeAFormulaIsTakenAway()
    {
        QFETCH(QByteArray, field);
        QFETCH(QString, text);
        const WholeTable csv = readBytes("tipo,observaciones\r\nC," + field + "\r\n");
        QVERIFY2(csv.ok, qPrintable(csv.error.message));
        QCOMPARE(csv.cells(), QList<QStringList>({ { "C", text } }));
    }

    // A workbook's text is never a formula: what it holds is what it says.
    void workbookApostrophesAreKept()
    {
        const WholeTable book = readBytes(makeZip(workbookMembers("<row r=\"1\">"
                + cell("A1", "0", "s") + cell("B1", "1", "s") + cell("C1", "2", "s") + "</row>",
            "<si><t>'=x</t></si><si><t>''-2</t></si><si><t>'hola</t></si>")));
        QVERIFY2(book.ok, qPrintable(book.error.message));
        QCOMPARE(book.header, QStringList({ "'=x", "''-2", "'hola" }));
    }

    void workbookCellsComeFromEveryKindOfString()
    {
        // String 1 is split into two formatted runs that join to "concepto ", and the title loses
        // the final space. The phonetic hint "no" inside it is not part of the text.
        const QByteArray strings
            = "<si><t>tipo</t></si>"
              "<si><r><rPr><b/></rPr><t>con</t></r><r><t xml:space=\"preserve\">"
              "cepto </t></r><rPh sb=\"0\" eb=\"1\"><t>no</t></rPh></si>"
              "<si><t>0510</t></si>";
        // C1 is absent, so the third title is empty. The empty row 2 gives no row, and the styled
        // F4 is past the header but holds nothing, so it is accepted. The first two cells of row 5
        // have no reference and take columns A and B in order. A6 is a formula, of which the
        // stored result is read.
        const QByteArray rows = "<row r=\"1\">" + cell("A1", "0", "s") + cell("B1", "1", "s")
            + "<c r=\"D1\" t=\"inlineStr\"><is><t>cuenta</t></is></c></row>" + "<row r=\"2\"/>"
            + "<row r=\"4\">" + cell("A4", "2", "s") + "<c r=\"B4\" s=\"3\"/>"
            + cell("C4", "1.2345678901234567E+20") + cell("D4", "1234.5599999999999")
            + "<c r=\"F4\" s=\"1\"/></row>"
            + "<row r=\"5\"><c t=\"inlineStr\"><is><r><t>Ñan</t></r><r><t>dú</t></r></is></c>"
            + "<c>"
              "<v>510506</v></c>"
            + cell("D5", "1", "b") + "</row>" + "<row r=\"6\">"
            + "<c r=\"A6\" t=\"str\"><f>A1</f><v>tipo</v></c>" + cell("B6", "9001234567")
            + cell("C6", "#N/A", "e") + cell("D6", "0", "b") + "</row>";
        const WholeTable table = readBytes(makeZip(workbookMembers(rows, strings)));
        QVERIFY2(table.ok, qPrintable(table.error.message));
        QCOMPARE(table.format, TableFormat::Xlsx);
        QCOMPARE(table.header, QStringList({ "tipo", "concepto", "", "cuenta" }));
        QCOMPARE(table.rows.size(), 3);
        QCOMPARE(table.rows[0].line, 4);
        // Numbers lose the exponent and the noise of binary fractions: 1.2345678901234567E+20 is
        // written out in full and 1234.5599999999999 becomes 1234.56.
        QCOMPARE(
            table.rows[0].cells, QStringList({ "0510", "", "123456789012345670000", "1234.56" }));
        QCOMPARE(table.rows[1].line, 5);
        QCOMPARE(table.rows[1].cells, QStringList({ "Ñandú", "510506", "", "VERDADERO" }));
        QCOMPARE(table.rows[2].cells, QStringList({ "tipo", "9001234567", "#N/A", "FALSO" }));
    }

    // The callback returns true for the first row and false for the second, as 2 < 2 fails.
    // Stopping is a success and not an error: read() returns true, and the last row, which is
    // longer than the header and would be refused, is never reached.
    void sinkStopsTheReading()
    {
        int seen = 0;
        TableError error;
        const bool ok = TableReader::read(
            QByteArray("a\r\n1\r\n2\r\n3,4\r\n"), [](const QStringList &) { return true; },
            [&](const TableRow &) { return ++seen < 2; }, error);
        QVERIFY(ok);
        QCOMPARE(seen, 2);
        QCOMPARE(error.message, QString());
    }

private:
    // Each call makes a new numbered file, so no test overwrites another's. The QFile is closed
    // when the function returns, which puts the content on disk before the caller reads it.
    QString write(const QByteArray &content)
    {
        const QString path = m_folder.filePath(QStringLiteral("tabla%1").arg(++m_files));
        QFile file(path);
        // QVERIFY cannot be used here because it returns without a value, so a failed write ends
        // the whole run.
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

    // One object runs all the tests, so the folder and the counter last for the whole run; the
    // folder is deleted with its files at the end.
    QTemporaryDir m_folder;
    int m_files = 0;
};

QTEST_GUILESS_MAIN(TableReaderTest)
#include "tst_tablereader.moc"
