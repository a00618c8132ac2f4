/*
 * Stores a report's description: its page geometry, its bands and the data sources known by name.
 * Bands are kept sorted by kind on insertion, so lookups and readers can walk the list as it is.
 * Sources sit in a map of plain pointers, with a second list that holds those the report owns.
 */
#include "Report.h"

#include "Exceptions.h"

#include <algorithm>

Report::Report() = default;
Report::~Report() = default;

void Report::setPaperSize(QPageSize::PageSizeId paperSize)
{
    // A custom id carries no dimensions, and pageSizeMm needs them.
    if (paperSize == QPageSize::Custom)
        throw Exception(QStringLiteral("El informe necesita un tamaño de papel conocido."));
    m_paperSize = paperSize;
}

QSizeF Report::pageSizeMm() const
{
    const QSizeF size = QPageSize(m_paperSize).size(QPageSize::Millimeter);
    // Letter is 215.9 x 279.4 mm, so landscape gives 279.4 x 215.9; with 10 mm margins
    // contentRectMm is then 259.4 x 195.9.
    return m_orientation == QPageLayout::Landscape ? size.transposed() : size;
}

QRectF Report::contentRectMm() const
{
    return QRectF(QPointF(0, 0), pageSizeMm()).marginsRemoved(m_margins);
}

QPageLayout Report::pageLayout() const
{
    // Margins are zero because contentRectMm already takes them off; setting them here as well
    // would shift the bands twice.
    return QPageLayout(QPageSize(m_paperSize), m_orientation, QMarginsF(), QPageLayout::Millimeter);
}

ReportBand &Report::addBand(BandKind kind, const QString &name, qreal heightMm)
{
    // upper_bound places the new band after those of its own kind, which keeps their order of
    // addition. Bands live on the heap, so the returned reference survives later insertions.
    auto band = std::make_unique<ReportBand>(kind, name, heightMm);
    auto &result = *band;
    // Keep the list in printing order so every reader sees it the same way.
    const auto position = std::upper_bound(m_bands.begin(), m_bands.end(), kind,
        [](BandKind k, const std::unique_ptr<ReportBand> &b) { return k < b->kind(); });
    m_bands.insert(position, std::move(band));
    return result;
}

ReportBand &Report::addMasterData(const QString &name, qreal heightMm, const QString &dataSet)
{
    ReportBand &band = addBand(BandKind::MasterData, name, heightMm);
    band.dataSet = dataSet;
    return band;
}

QList<const ReportBand *> Report::bands(BandKind kind) const
{
    QList<const ReportBand *> result;
    for (const auto &band : m_bands) {
        if (band->kind() == kind)
            result.append(band.get());
    }
    return result;
}

ReportBand *Report::findBand(const QString &name) const
{
    for (const auto &band : m_bands) {
        if (band->name == name)
            return band.get();
    }
    return nullptr;
}

ReportObject *Report::findObject(const QString &name) const
{
    for (const auto &band : m_bands) {
        if (ReportObject *object = band->findObject(name))
            return object;
    }
    return nullptr;
}

void Report::setDataSource(const QString &userName, ReportDataSource *source)
{
    if (source)
        m_sources.insert(userName, source);
    else
        m_sources.remove(userName);
}

void Report::setDataSource(const QString &userName, std::unique_ptr<ReportDataSource> source)
{
    // Registers the pointer before ownership moves. A null source removes the name. A replaced
    // source leaves the map but stays in m_ownedSources until the report is destroyed.
    setDataSource(userName, source.get());
    if (source)
        m_ownedSources.push_back(std::move(source));
}

ReportDataSource *Report::dataSource(const QString &userName) const
{
    // An unknown name gives a null pointer.
    return m_sources.value(userName);
}

QStringList Report::dataSourceNames() const
{
    // QHash keys come in no fixed order; sorting makes the list repeatable.
    QStringList names = m_sources.keys();
    names.sort();
    return names;
}
