/*
 * Builds a report ready to be laid out from rows held in memory. The constructor does the work: it
 * fills a one-row company source and a rules source with as many rows as asked, hands both to the
 * report, declares two variables with a handler that answers them, and then adds the bands and
 * their memos. Memos refer to data by dataset and field name, so the names registered with the
 * report, the column lists and the bracketed texts have to agree. Raw pointers to both sources
 * stay behind, so that a caller can see how far they have been read.
 */
#pragma once

#include "Report.h"

#include <QBuffer>
#include <QImage>

#include <memory>

// A listing shaped like the rules listing: company header with logo, a four-row master block
// per rule, a record count and a footer with user and program. Letter, 10 mm margins: a page
// holds nine master blocks (25 + 5 above, 4 below, 259.4 mm between the margins).
struct SampleListing {
    Report report;
    // Taken before the sources move into the report, which owns them from then on. Neither pointer
    // is to be deleted here, and each is good only as long as the report keeps its source.
    MemoryReportSource *company = nullptr;
    MemoryReportSource *rules = nullptr;

    static QByteArray logoPng(int width = 80, int height = 50)
    {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(QColor(30, 90, 160));
        QByteArray bytes;
        // The buffer writes straight into bytes, so the array holds the whole image once save
        // returns.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }

    // The logo is a QVariant rather than an array of bytes, so that a test can also pass a null
    // value, a text or a broken image. A count of zero or less adds no rows and leaves an empty
    // rules source.
    explicit SampleListing(int ruleCount, QVariant logo = logoPng())
    {
        auto companySource = std::make_unique<MemoryReportSource>(
            QStringList { "NIT_EMPR", "NOM_EMPR", "BMP_REPO" },
            QList<QVariantList> {
                { 900123456.0, QStringLiteral("Industrias Andinas S.A."), logo } });
        auto ruleSource = std::make_unique<MemoryReportSource>(
            QStringList { "cod_conc", "DtfNmConcepto", "cod_gast", "DtfNmbGasto", "cod_cuen",
                "DtfNmbCuenta", "cod_ctrp", "DtfNmbContrapa" });
        for (int i = 1; i <= ruleCount; ++i) {
            // Values follow the column order above. The code is padded to three digits, so row 1
            // gives C001 and row 12 gives C012; the other columns append the plain number, as in
            // 510512 for the account of row 12. Tests compare against these texts.
            ruleSource->appendRow({ QStringLiteral("C%1").arg(i, 3, 10, QChar(u'0')),
                QStringLiteral("Concepto %1").arg(i), QStringLiteral("G%1").arg(i),
                QStringLiteral("Gasto %1").arg(i), QStringLiteral("5105%1").arg(i),
                QStringLiteral("Cuenta %1").arg(i), QStringLiteral("2505%1").arg(i),
                QStringLiteral("Contrapartida %1").arg(i) });
        }
        // Has to come before the moves below, after which both unique_ptrs are null.
        company = companySource.get();
        rules = ruleSource.get();
        report.name = QStringLiteral("frxRptNmIcimp");
        report.title = QStringLiteral("NOMINA - Imputación Contable");
        report.setDataSource(QStringLiteral("QryGnEmpre"), std::move(companySource));
        report.setDataSource(QStringLiteral("QryNmIcimp"), std::move(ruleSource));
        // Both variables are declared without a value, which makes the layout ask the handler
        // below for them.
        report.variables().addCategory(QStringLiteral(" Globales"));
        report.variables().addVariable(QStringLiteral("gStCodUsua"));
        report.variables().addVariable(QStringLiteral("gStNomProg"));
        // An unknown name leaves the value untouched, which the layout takes as no answer. The
        // lambda captures nothing, so it does not depend on the life of this object.
        report.setValueHandler([](const QString &name, QVariant &value) {
            if (name == QLatin1String("gStCodUsua"))
                value = QStringLiteral("ADMIN");
            else if (name == QLatin1String("gStNomProg"))
                value = QStringLiteral("VNmIcimp");
        });

        // Returns the memo it was given, so that one more property can be set on the same object
        // in one statement, as with the stretch and shift modes below.
        auto bold = [](MemoObject &memo, qreal size) -> MemoObject & {
            memo.font.sizePt = size;
            memo.font.bold = true;
            return memo;
        };
        ReportBand &header
            = report.addBand(BandKind::PageHeader, QStringLiteral("PageHeader1"), 25);
        header.addPicture(QStringLiteral("Picture1"), { 0, 0, 40, 25 },
            QStringLiteral("QryGnEmpre"), QStringLiteral("BMP_REPO"));
        bold(header.addMemo(QStringLiteral("QryGnEmpreNOM_EMPR"), { 40, 3, 120, 5 },
                 QStringLiteral("[QryGnEmpre.\"NOM_EMPR\"]")),
            10)
            .stretch
            = StretchMode::MaxHeight;
        bold(header.addMemo(QStringLiteral("Memo1"), { 40, 8, 70, 4 },
                 QStringLiteral("NOMINA - Imputación Contable")),
            8);
        // At 110 to 160 mm across, this memo lies under the right part of the name, which spans 40
        // to 160. A one-line name ends at 3 + 5 = 8 and leaves it in place; a name of two lines
        // pushes it down.
        bold(header.addMemo(QStringLiteral("QryGnEmpreNIT_EMPR"), { 110, 8, 50, 4 },
                 QStringLiteral("NIT: [QryGnEmpre.\"NIT_EMPR\"]")),
            8)
            .shift
            = ShiftMode::WhenOverlapped;
        bold(header.addMemo(QStringLiteral("Memo2"), { 40, 12, 70, 4 },
                 QStringLiteral("Definición de Imputación Contable")),
            8);
        // The texts are plain char pointers in UTF-8, hence the fromUtf8 below: without it the
        // accent in "Página" could be misread.
        const struct {
            const char *name;
            qreal top;
            qreal width;
            const char *text;
        } system[] = {
            { "SysMemo1", 8, 26, "Página: [PAGE#]" },
            { "SysMemo2", 12, 26, "Fecha: [DATE]" },
            { "SysMemo3", 16, 27, "Hora: [TIME]" },
        };
        for (const auto &entry : system) {
            bold(header.addMemo(QString::fromUtf8(entry.name), { 170, entry.top, entry.width, 4 },
                     QString::fromUtf8(entry.text)),
                6)
                .verticalAlignment
                = VerticalAlignment::Center;
        }

        report.addBand(BandKind::ColumnHeader, QStringLiteral("Header1"), 5);

        ReportBand &master
            = report.addMasterData(QStringLiteral("MasterData1"), 25, QStringLiteral("QryNmIcimp"));
        // Cells are 5 mm high with a frame on all sides. Their rows start at 0, 5, 10 and 15, so a
        // block fills 20 of its 25 mm and the last 5 separate it from the next one.
        auto cell = [&master](const char *name, qreal left, qreal top, qreal width,
                        const QString &text) -> MemoObject & {
            MemoObject &memo
                = master.addMemo(QString::fromUtf8(name), { left, top, width, 5 }, text);
            memo.frame.sides = AllFrameSides;
            return memo;
        };
        // Headings are 98 mm wide and sit side by side at 0 and 98. The field cells divide the
        // same width, 19 + 79 and 22 + 76, which keeps the frames of all four rows aligned.
        auto heading = [&](const char *name, qreal left, qreal top, const char *text, QColor fill) {
            MemoObject &memo = cell(name, left, top, 98, QString::fromUtf8(text));
            memo.font.bold = true;
            memo.horizontalAlignment = HorizontalAlignment::Center;
            memo.fill = fill;
        };
        auto field
            = [&](const char *name, qreal left, qreal top, qreal width, const char *fieldName) {
                  cell(name, left, top, width,
                      QStringLiteral("[QryNmIcimp.\"%1\"]").arg(QString::fromUtf8(fieldName)));
              };
        const QColor skyBlue(0xA6, 0xCA, 0xF0);
        const QColor lightGrey(0xD3, 0xD3, 0xD3);
        heading("Memo7", 0, 0, "Concepto", skyBlue);
        heading("Memo8", 98, 0, "Gasto", skyBlue);
        field("Memo9", 0, 5, 19, "cod_conc");
        field("Memo10", 19, 5, 79, "DtfNmConcepto");
        field("Memo11", 98, 5, 19, "cod_gast");
        field("Memo12", 117, 5, 79, "DtfNmbGasto");
        heading("Memo13", 0, 10, "Cuenta", lightGrey);
        heading("Memo16", 98, 10, "Contrapartida", lightGrey);
        field("Memo14", 0, 15, 22, "cod_cuen");
        field("Memo15", 22, 15, 76, "DtfNmbCuenta");
        field("Memo17", 98, 15, 22, "cod_ctrp");
        field("Memo18", 120, 15, 76, "DtfNmbContrapa");

        report.addBand(BandKind::Footer, QStringLiteral("Footer1"), 5);
        // Comes after the last block, when the count has reached its final value. Together with
        // Footer1 it needs 5 + 6 = 11 mm below the blocks; where these are not left, it moves to
        // another page.
        report.addBand(BandKind::ReportSummary, QStringLiteral("ReportSummary1"), 6)
            .addMemo(QStringLiteral("Memo19"), { 120.4, 0, 74, 5 },
                QStringLiteral("Cantidad de registros: [COUNT(MasterData1)]"));

        // Its place is against the bottom margin, not below the summary, whatever space is left
        // between them.
        ReportBand &footer = report.addBand(BandKind::PageFooter, QStringLiteral("PageFooter1"), 4);
        auto small = [&footer](const char *name, qreal left, qreal width,
                         const QString &text) -> MemoObject & {
            MemoObject &memo = footer.addMemo(QString::fromUtf8(name), { left, 0, width, 4 }, text);
            memo.font.sizePt = 8;
            return memo;
        };
        small("Memo3", 0, 40, QStringLiteral("Vardel: [gStNomProg]")).horizontalAlignment
            = HorizontalAlignment::Right;
        small("Memo4", 60, 50, QStringLiteral("Usuario: [gStCodUsua]"));
        small("Memo5", 110, 50, QStringLiteral("Vardel Nómina"));
        small("Memo6", 160, 36, QStringLiteral("Telmora")).font.italic = true;
    }
};
