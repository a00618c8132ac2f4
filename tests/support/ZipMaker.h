/*
 * Builds zip archives in memory with libzip and reads single members back, so that tests need no
 * sample files. workbookMembers supplies the parts of a small XLSX workbook as a plain list, which
 * a test may alter before makeZip packs it.
 */
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <zip.h>

namespace VardelTest {

using ZipMembers = QList<QPair<QString, QByteArray>>;

// A zip archive holding `members`, made in memory.
inline QByteArray makeZip(const ZipMembers &members)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *archive = zip_source_buffer_create(nullptr, 0, 0, &error);
    // zip_close gives up the archive's own reference to the source. The extra one taken here keeps
    // the buffer alive so that the finished bytes can be read afterwards, until zip_source_free.
    zip_source_keep(archive);
    zip_t *zip = zip_open_from_source(archive, ZIP_TRUNCATE, &error);
    for (const auto &[name, bytes] : members) {
        // The final 0 leaves the bytes owned by `members`. libzip reads them as late as zip_close,
        // so the list must stay unchanged until then.
        zip_source_t *member
            = zip_source_buffer(zip, bytes.constData(), zip_uint64_t(bytes.size()), 0);
        zip_file_add(zip, name.toUtf8().constData(), member, ZIP_FL_ENC_UTF_8);
    }
    zip_close(zip);
    QByteArray made;
    zip_source_open(archive);
    char block[4096];
    zip_int64_t read = 0;
    while ((read = zip_source_read(archive, block, sizeof block)) > 0)
        made.append(block, qsizetype(read));
    zip_source_close(archive);
    zip_source_free(archive);
    zip_error_fini(&error);
    return made;
}

// One member of a zip archive, "" when it is missing.
inline QByteArray zipMember(const QByteArray &archive, const QString &name)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *source
        = zip_source_buffer_create(archive.constData(), zip_uint64_t(archive.size()), 0, &error);
    zip_t *zip = zip_open_from_source(source, ZIP_RDONLY, &error);
    QByteArray bytes;
    // An archive that did not open and a name that is not found both give a null file, and the
    // result stays empty.
    if (zip_file_t *file = zip ? zip_fopen(zip, name.toUtf8().constData(), 0) : nullptr) {
        char block[4096];
        zip_int64_t read = 0;
        while ((read = zip_fread(file, block, sizeof block)) > 0)
            bytes.append(block, qsizetype(read));
        zip_fclose(file);
    }
    // An open archive owns its source and frees it when discarded; after a failed open the source
    // is still the caller's to free.
    if (zip)
        zip_discard(zip);
    else
        zip_source_free(source);
    zip_error_fini(&error);
    return bytes;
}

// The members of a minimal workbook whose first sheet is `sheetData` (the rows' XML), with
// `sharedStrings` as its shared-strings table when not empty.
inline ZipMembers workbookMembers(const QByteArray &sheetData, const QByteArray &sharedStrings = {})
{
    // The first sheet, Datos, has the relationship rId7, which leads to datos.xml by an absolute
    // target. rId1 comes first among the relationships but belongs to the second sheet, whose one
    // cell is 99, so a reader that went by relationship or file order would return the wrong data.
    // A test replaces xl/workbook.xml by its index, so it must stay at 1.
    ZipMembers members {
        { QStringLiteral("[Content_Types].xml"), "<?xml version=\"1.0\"?><Types/>" },
        { QStringLiteral("xl/workbook.xml"),
            "<?xml version=\"1.0\"?><workbook "
            "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
            "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
            "<sheets><sheet name=\"Datos\" sheetId=\"1\" r:id=\"rId7\"/>"
            "<sheet name=\"Otra\" sheetId=\"2\" r:id=\"rId1\"/></sheets></workbook>" },
        { QStringLiteral("xl/_rels/workbook.xml.rels"),
            "<?xml version=\"1.0\"?><Relationships "
            "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
            "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/"
            "2006/relationships/worksheet\" Target=\"worksheets/otra.xml\"/>"
            "<Relationship Id=\"rId7\" Type=\"http://schemas.openxmlformats.org/officeDocument/"
            "2006/relationships/worksheet\" Target=\"/xl/worksheets/datos.xml\"/>"
            "<Relationship Id=\"rId9\" Type=\"http://schemas.openxmlformats.org/officeDocument/"
            "2006/relationships/sharedStrings\" Target=\"cadenas.xml\"/></Relationships>" },
        { QStringLiteral("xl/worksheets/otra.xml"),
            "<worksheet><sheetData><row r=\"1\"><c r=\"A1\"><v>99</v></c></row></sheetData>"
            "</worksheet>" },
        { QStringLiteral("xl/worksheets/datos.xml"),
            "<?xml version=\"1.0\"?><worksheet "
            "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>"
                + sheetData + "</sheetData></worksheet>" },
    };
    // The relationship rId9 is there even without this member.
    if (!sharedStrings.isEmpty())
        members.append({ QStringLiteral("xl/cadenas.xml"),
            "<?xml version=\"1.0\"?><sst "
            "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                + sharedStrings + "</sst>" });
    return members;
}

} // namespace VardelTest
