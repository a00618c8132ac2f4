#include "XlsxTableWriter.h"

#include "Exceptions.h"
#include "ReplacingFile.h"
#include "TabularMessages.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <xlsxwriter.h>

namespace {

// Runs `work`, which raises on failure as the file output does; its message goes to `error`.
template <typename Work> bool caught(QString &error, Work work)
{
    try {
        work();
        return true;
    } catch (const Exception &e) {
        error = e.message();
        return false;
    }
}

// The workbook is made in a private temporary folder (libxlsxwriter writes only to a named file)
// and copied into the target's place when complete.
class XlsxTableWriter : public TableWriter {
public:
    explicit XlsxTableWriter(const QString &path)
        : m_path(path)
    { }

    ~XlsxTableWriter() override
    {
        if (m_book)
            workbook_close(m_book);
    }

    bool open(QString &error)
    {
        if (!caught(error, [&] { requireRegularFileOrNone(m_path); }))
            return false;
        if (!m_folder.isValid())
            return fail(error, m_folder.errorString());
        m_folderName = QFile::encodeName(m_folder.path());
        m_bookName = QFile::encodeName(m_folder.filePath(QStringLiteral("libro.xlsx")));
        lxw_workbook_options options {};
        // Each row goes to a temporary file as soon as the next begins: memory stays flat.
        options.constant_memory = LXW_TRUE;
        options.tmpdir = m_folderName.data();
        m_book = workbook_new_opt(m_bookName.constData(), &options);
        if (!m_book)
            return fail(error, QStringLiteral("no se pudo preparar el libro."));
        m_sheet = workbook_add_worksheet(m_book, nullptr);
        m_bold = workbook_add_format(m_book);
        if (!m_sheet || !m_bold)
            return fail(error, QStringLiteral("no se pudo preparar la hoja."));
        format_set_bold(m_bold);
        worksheet_freeze_panes(m_sheet, 1, 0);
        return true;
    }

    bool writeHeader(const QStringList &header, QString &error) override
    {
        for (qsizetype i = 0; i < header.size(); ++i)
            if (!check(worksheet_write_string(
                           m_sheet, 0, lxw_col_t(i), header.at(i).toUtf8().constData(), m_bold),
                    error))
                return false;
        m_nextRow = 1;
        return true;
    }

    bool writeRow(const QVariantList &cells, QString &error) override
    {
        if (m_nextRow >= LXW_ROW_MAX) {
            error = TabularMessages::sheetTooLong(LXW_ROW_MAX);
            return false;
        }
        for (qsizetype i = 0; i < cells.size(); ++i)
            if (!write(lxw_col_t(i), cells.at(i), error))
                return false;
        ++m_nextRow;
        return true;
    }

    bool finish(QString &error) override
    {
        // The library writes the rows to a temporary file of its own without checking those
        // writes: the file is asked here, before the book is made of what it holds.
        if (FILE *rows = m_sheet->optimize_tmpfile) {
            errno = 0;
            if (std::fflush(rows) != 0 || std::ferror(rows))
                return fail(error, systemReason(errno, "no se pudieron guardar las filas"));
        }
        lxw_workbook *book = std::exchange(m_book, nullptr);
        errno = 0;
        const lxw_error result = workbook_close(book);
        const int closeErrno = errno;
        if (result != LXW_NO_ERROR)
            return fail(error, closeReason(result, closeErrno));
        QFile made(QString::fromLocal8Bit(m_bookName));
        if (!made.open(QIODevice::ReadOnly))
            return fail(error, made.errorString() + u'.');
        ReplacingFile target(m_path);
        return caught(error, [&] {
            target.openForWriting();
            while (!made.atEnd()) {
                const QByteArray block = made.read(1 << 16);
                if (block.isEmpty() && made.error() != QFileDevice::NoError)
                    throw Exception(
                        TabularMessages::cannotWrite(m_path, made.errorString() + u'.'));
                target.writeAll(block);
            }
            target.replaceTarget();
        });
    }

private:
    bool write(lxw_col_t column, const QVariant &cell, QString &error)
    {
        if (cell.isNull())
            return true;
        switch (cell.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
        case QMetaType::Double:
            return check(
                worksheet_write_number(m_sheet, m_nextRow, column, cell.toDouble(), nullptr),
                error);
        default:
            break;
        }
        QString text = cell.toString();
        if (text.isEmpty())
            return true;
        // Text that reads as an escaped character ("_x0041_") keeps its underscore escaped,
        // which libxlsxwriter leaves to its caller.
        static const QRegularExpression escapeLike(QStringLiteral("_(x[0-9A-Fa-f]{4}_)"));
        text.replace(escapeLike, QStringLiteral("_x005F_\\1"));
        return check(
            worksheet_write_string(m_sheet, m_nextRow, column, text.toUtf8().constData(), nullptr),
            error);
    }

    // The system's reason when the book's files could not be written, the library's otherwise.
    static QString closeReason(lxw_error result, int errorNumber)
    {
        switch (result) {
        case LXW_ERROR_CREATING_XLSX_FILE:
        case LXW_ERROR_CREATING_TMPFILE:
        case LXW_ERROR_READING_TMPFILE:
        case LXW_ERROR_ZIP_FILE_OPERATION:
        case LXW_ERROR_ZIP_FILE_ADD:
        case LXW_ERROR_ZIP_CLOSE:
            if (errorNumber != 0)
                return systemReason(errorNumber, nullptr);
            break;
        default:
            break;
        }
        return libraryReason(result);
    }

    static QString libraryReason(lxw_error result)
    {
        QString reason = QString::fromUtf8(lxw_strerror(result));
        if (!reason.endsWith(u'.'))
            reason += u'.';
        return reason;
    }

    // `errorNumber`'s text, or `otherwise` when the system gave no reason.
    static QString systemReason(int errorNumber, const char *otherwise)
    {
        if (errorNumber == 0 && otherwise)
            return QString::fromUtf8(otherwise) + u'.';
        return QString::fromLocal8Bit(std::strerror(errorNumber)) + u'.';
    }

    bool check(lxw_error result, QString &error)
    {
        if (result == LXW_NO_ERROR)
            return true;
        if (result == LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED)
            return fail(error,
                QStringLiteral("fila %1: un texto pasa de los %2 caracteres que admite una celda.")
                    .arg(m_nextRow + 1)
                    .arg(32767));
        return fail(error, libraryReason(result));
    }

    bool fail(QString &error, const QString &reason)
    {
        error = TabularMessages::cannotWrite(m_path, reason);
        return false;
    }

    QString m_path;
    QTemporaryDir m_folder;
    QByteArray m_folderName;
    QByteArray m_bookName;
    lxw_workbook *m_book = nullptr;
    lxw_worksheet *m_sheet = nullptr;
    lxw_format *m_bold = nullptr;
    lxw_row_t m_nextRow = 0;
};

} // namespace

std::unique_ptr<TableWriter> openXlsxTableWriter(const QString &path, QString &error)
{
    auto writer = std::make_unique<XlsxTableWriter>(path);
    if (!writer->open(error))
        return nullptr;
    return writer;
}
