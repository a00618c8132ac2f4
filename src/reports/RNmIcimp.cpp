/*
 * Fills the base listing form with the imputation rules. The constructor links the rules dataset
 * and runs the creation step, but the page is drawn later, when the report is first asked for: the
 * base lays out its bands and then calls back here, where the empty detail is pointed at the rules
 * and given its cells. Objects are found by the names the base gave them.
 */
#include "RNmIcimp.h"

#include "DNmIcimp.h"
#include "DataSetReportSource.h"
#include "ReportFonts.h"
#include "Usclientdataset.h"

TRptNmIcimp *RptNmIcimp = nullptr;

TRptNmIcimp::TRptNmIcimp(QObject *owner)
    : TFrmFormaReporte50(owner, DeferCreate {})
{
    setObjectName(QStringLiteral("RptNmIcimp"));
    setWindowTitle(QStringLiteral("RptNmIcimp"));
    resize(857, 514);
    setRulesDataSet(DtmNmIcimp ? DtmNmIcimp->QryNmIcimp : nullptr);
    // The deferring base constructor leaves this call to the subclass, because a virtual call made
    // from the base constructor would not reach this class's FormCreate.
    FormCreate(this);
}

TRptNmIcimp::~TRptNmIcimp() = default;

void TRptNmIcimp::completeLayout()
{
    buildDetail();
    static_cast<MemoObject *>(QCKReporte().findObject(QStringLiteral("QRLblDescripcion")))->text
        = QStringLiteral("Definición de Imputación Contable");
}

void TRptNmIcimp::buildDetail()
{
    // Lines the description up with the company name and title at 21.2. The logo ends at 0.5 +
    // 20.4 = 20.9, just short of them.
    QCKReporte().findObject(QStringLiteral("QRLblDescripcion"))->geometry.moveLeft(21.2);
    QRectF &logo = QCKReporte().findObject(QStringLiteral("QRDBImgBMP_REPO"))->geometry;
    logo.setSize({ 20.4, 23.0 });

    ReportBand *detail = QCKReporte().findBand(QStringLiteral("DetailBand1"));
    detail->heightMm = 16.1;
    // Replaces the base's source without rows; otherwise the listing would print no detail.
    detail->dataSet = QStringLiteral("QryNmIcimp");

    ReportFont arial8;
    arial8.sizePt = 8;
    TextMeasurer measurer;
    const auto &metrics = measurer.metrics(arial8);
    auto add = [&](ReportBand &band, const char *name, qreal left, qreal top, qreal width,
                   const QString &text) {
        MemoObject &memo = band.addMemo(QString::fromLatin1(name), {}, text);
        // Set after the memo exists, because the height includes the memo's own padding.
        memo.geometry = QRectF(
            left, top, width, metrics.lineSpacingMm + memo.padding.top() + memo.padding.bottom());
        memo.font = arial8;
        memo.wordWrap = false;
    };
    auto field = [](const char *name) {
        return QStringLiteral("[QryNmIcimp.\"%1\"]").arg(QString::fromLatin1(name));
    };
    add(*detail, "QRDBcod_conc", 2.6, 0.5, 13.0, field("cod_conc"));
    add(*detail, "QRDBDtfNmConcepto", 17.7, 0.5, 20.1, field("DtfNmConcepto"));
    add(*detail, "QRDBcod_gast", 63.5, 1.1, 12.2, field("cod_gast"));
    add(*detail, "QRDBDtfNmbGasto", 76.7, 1.1, 17.2, field("DtfNmbGasto"));
    add(*detail, "QRLblcod_cuen", 6.1, 6.6, 10.8, QStringLiteral("Cuenta :"));
    add(*detail, "QRDBcod_cuen", 26.5, 6.3, 13.0, field("cod_cuen"));
    add(*detail, "QRDBDtfNmbCuenta", 47.6, 6.3, 18.5, field("DtfNmbCuenta"));
    add(*detail, "QRLabel7", 6.1, 11.1, 19.1, QStringLiteral("Contrapartida :"));
    add(*detail, "QRDBText1", 26.5, 11.1, 11.6, field("cod_ctrp"));
    add(*detail, "QRDBText2", 47.6, 11.1, 21.2, field("DtfNmbContrapa"));

    ReportBand *columns = QCKReporte().findBand(QStringLiteral("ColumnHeaderBand1"));
    const qreal conceptWidth = measurer.widthMm(metrics, QStringLiteral("Concepto")) + 1;
    const qreal expenseWidth = measurer.widthMm(metrics, QStringLiteral("Gasto")) + 1;
    add(*columns, "QRLblcod_conc", 2.6, 4.0, conceptWidth, QStringLiteral("Concepto"));
    add(*columns, "QRLblcod_gast", 63.5, 4.0, expenseWidth, QStringLiteral("Gasto"));
}

void TRptNmIcimp::setRulesDataSet(DataSet *rules)
{
    auto link = std::make_unique<DataSetReportSource>(rules);
    // QCKReporte() here would set off the layout from within the constructor. The new source goes
    // in before the old one is freed below.
    unlaidReport().setDataSource(QStringLiteral("QryNmIcimp"), link.get());
    m_rulesLink = std::move(link);
}

void TRptNmIcimp::FormCreate(QObject *sender)
{
    TFrmFormaReporte50::FormCreate(sender);
    setReportTitle(QStringLiteral("NOMINA - Imputación Contable"));
}
