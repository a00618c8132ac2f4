/*
 * Turns a report's bands and datasets into pages of positioned boxes, text lines and images, one
 * page per nextPage call. Private holds the cursor between calls: the current body band, whether
 * its dataset was rewound, and the instances counted. The current row lives in the dataset itself,
 * so nothing else may move it between pages. instance() builds a band at the origin from the
 * current data; nextPage then places it, or drops it and builds it again on the next page. Parsed
 * memos and decoded pictures are cached by object address, so the report must stay unchanged
 * meanwhile.
 */
#include "ReportLayout.h"

#include "Exceptions.h"
#include "ReportExpression.h"
#include "ReportFonts.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace {
// Millimetres. Absorbs the rounding that builds up when heights are summed, so that a band that
// exactly fills the page still fits and boxes that merely touch do not count as overlapping.
constexpr qreal Tolerance = 1e-6;

// What is worked out once per memo and reused for each instance of its band. The metrics pointer
// goes into the measurer's map, whose entries stay where they are as others are added.
struct PreparedMemo {
    ParsedText text;
    const TextMeasurer::Metrics *metrics = nullptr;
    // Filled by memoLines on first use. Holds the lines before placeLines cuts them to the box.
    std::optional<QList<TextMeasurer::Line>> constantLines; // text without expressions
};

// The bytes last seen for a picture object and the image decoded from them.
struct DecodedPicture {
    QByteArray data;
    QImage image;
};

// Sharing an edge is not overlapping: columns at 0–20 and 20–40 give false, so a growing cell does
// not push what stands under its neighbour.
bool overlapHorizontally(const QRectF &a, const QRectF &b)
{
    return a.left() < b.right() - Tolerance && b.left() < a.right() - Tolerance;
}

// Item boxes and baselines are stored in the same coordinates as the band, not relative to it, so
// all three levels must move together.
void translate(LayoutBand &band, const QPointF &offset)
{
    band.rect.translate(offset);
    for (auto &item : band.items) {
        item.rect.translate(offset);
        for (auto &line : item.lines)
            line.origin += offset;
    }
}
} // namespace

QString LayoutItem::text() const
{
    QStringList texts;
    texts.reserve(lines.size());
    for (const auto &line : lines)
        texts.append(line.text);
    return texts.join(u'\n');
}

// The pointers go into this page's own list: they hold only while the page lives and its bands are
// left alone.
QList<const LayoutBand *> LayoutPage::bandsOf(const QString &bandName) const
{
    QList<const LayoutBand *> result;
    for (const auto &band : bands) {
        if (band.band->name == bandName)
            result.append(&band);
    }
    return result;
}

const LayoutItem *LayoutPage::findItem(const QString &objectName) const
{
    const auto items = findItems(objectName);
    return items.isEmpty() ? nullptr : items.front();
}

QList<const LayoutItem *> LayoutPage::findItems(const QString &objectName) const
{
    QList<const LayoutItem *> result;
    for (const auto &band : bands) {
        for (const auto &item : band.items) {
            if (item.object->name == objectName)
                result.append(&item);
        }
    }
    return result;
}

struct ReportLayouter::Private {
    const Report &report;
    // Fixed once at construction, so that a long run prints the same date and time on its first
    // and last page.
    QDateTime now;
    TextMeasurer measurer;
    std::unordered_map<const MemoObject *, PreparedMemo> memos;
    std::unordered_map<const PictureObject *, DecodedPicture> pictures;
    QList<const ReportBand *> body; // master data, footers, summaries, in printing order
    // Index into body of the band to print next; it equals body.size() once all are done.
    qsizetype step = 0;
    // True once the dataset of the master band at `step` has been rewound. It must be cleared
    // whenever `step` moves past that band, or the next one would start without its own first().
    bool masterStarted = false;
    QHash<const ReportBand *, int> counts;
    int pageNumber = 0;
    bool finished = false;

    Private(const Report &report, const LayoutOptions &options)
        : report(report)
        , now(options.now.isValid() ? options.now : QDateTime::currentDateTime())
    { }

    ReportDataSource *masterSource(const ReportBand *band) const
    {
        return report.dataSource(band->dataSet);
    }

    // The returned reference survives later calls, since the map does not move its entries when it
    // grows.
    PreparedMemo &prepared(const MemoObject *memo)
    {
        auto found = memos.find(memo);
        if (found != memos.end())
            return found->second;
        PreparedMemo entry { parseReportText(memo->text), &measurer.metrics(memo->font), {} };
        return memos.emplace(memo, std::move(entry)).first->second;
    }

    // Returning nothing makes resolveReportText show the expression as written, while an empty
    // string prints as blank; the cases below rely on that difference.
    std::optional<QString> resolve(const TextSegment &segment)
    {
        switch (segment.kind) {
        case TextSegment::Kind::DataField: {
            const ReportDataSource *source = report.dataSource(segment.dataSet);
            if (!source || !source->hasField(segment.name))
                return std::nullopt;
            return source->displayText(segment.name);
        }
        case TextSegment::Kind::Variable: {
            const ReportVariables &variables = report.variables();
            QVariant value = variables.value(segment.name);
            // The handler is asked only when the report has no value of its own. A declared
            // variable that is still null prints as blank; an undeclared one stays visible as
            // written.
            if (value.isNull() && report.valueHandler())
                report.valueHandler()(segment.name, value);
            if (value.isNull())
                return variables.contains(segment.name) ? std::optional<QString>(QString())
                                                        : std::nullopt;
            return reportDisplayText(value, report.dateFormat, report.timeFormat);
        }
        case TextSegment::Kind::PageNumber:
            return QString::number(pageNumber);
        case TextSegment::Kind::Date:
            return now.date().toString(report.dateFormat);
        case TextSegment::Kind::Time:
            return now.time().toString(report.timeFormat);
        case TextSegment::Kind::Count: {
            const ReportBand *band = report.findBand(segment.name);
            if (!band || band->kind() != BandKind::MasterData)
                return std::nullopt;
            // A row is counted after it is placed, so inside the band itself the first row shows
            // 0, and a footer after three rows shows 3.
            return QString::number(counts.value(band));
        }
        case TextSegment::Kind::Literal:
        case TextSegment::Kind::Unknown:
            break;
        }
        return std::nullopt;
    }

    // Gives at least one line, even for empty text, because splitting an empty string yields one
    // empty paragraph. The width used is the designed one less the padding; growing changes
    // heights only.
    QList<TextMeasurer::Line> memoLines(const MemoObject &memo, PreparedMemo &prep)
    {
        if (prep.constantLines)
            return *prep.constantLines;
        const QString text = resolveReportText(
            prep.text, [this](const TextSegment &segment) { return resolve(segment); });
        const qreal width = memo.geometry.width() - memo.padding.left() - memo.padding.right();
        QList<TextMeasurer::Line> lines;
        for (QString paragraph : text.split(u'\n')) {
            if (paragraph.endsWith(u'\r'))
                paragraph.chop(1);
            if (memo.wordWrap)
                lines += measurer.wrap(*prep.metrics, paragraph, width);
            else
                lines.append({ paragraph, measurer.widthMm(*prep.metrics, paragraph) });
        }
        if (prep.text.isConstant())
            prep.constantLines = lines;
        return lines;
    }

    std::optional<QImage> pictureImage(const PictureObject &picture)
    {
        const ReportDataSource *source = report.dataSource(picture.dataSet);
        if (!source)
            return std::nullopt;
        const QVariant value = source->value(picture.field);
        if (value.isNull() || value.typeId() != QMetaType::QByteArray)
            return std::nullopt;
        const QByteArray data = value.toByteArray();
        if (data.isEmpty())
            return std::nullopt;
        // One decoded image per distinct value: a logo repeated on every page decodes once and
        // is embedded once in a PDF.
        DecodedPicture &cached = pictures[&picture];
        // A new entry has a null image and so decodes at once. Only the latest value is kept, and
        // bytes that do not decode are tried again at the next instance.
        if (cached.data != data || cached.image.isNull()) {
            cached.data = data;
            cached.image = QImage::fromData(data);
        }
        if (cached.image.isNull())
            return std::nullopt;
        return cached.image;
    }

    // The smaller ratio wins so that both sides fit: 200×100 pixels in a 30×30 mm box scale by
    // min(0.15, 0.3) to 30×15 mm, with 7.5 mm free above and below. The image must not be empty,
    // which pictureImage ensures.
    static QRectF fitCentred(const QSize &imageSize, const QRectF &box)
    {
        const qreal scale
            = std::min(box.width() / imageSize.width(), box.height() / imageSize.height());
        const QSizeF size(imageSize.width() * scale, imageSize.height() * scale);
        return QRectF(box.center() - QPointF(size.width() / 2, size.height() / 2), size);
    }

    void placeLines(LayoutItem &item, const MemoObject &memo, const TextMeasurer::Metrics &metrics,
        QList<TextMeasurer::Line> lines)
    {
        const QRectF inner = item.rect.marginsRemoved(memo.padding);
        const qreal spacing = metrics.lineSpacingMm;
        // The 0.05 mm of slack keeps a line that misses by a hair: 9.98 mm at 5 mm spacing gives
        // floor(10.03 / 5) = 2 lines, not 1. At least one line is printed, however low the box.
        const auto fitting
            = std::max<qsizetype>(1, qsizetype(std::floor((inner.height() + 0.05) / spacing)));
        if (lines.size() > fitting)
            lines.resize(fitting);

        // Taken after the cut, so that centring and bottom alignment go by the lines that are
        // really printed.
        const qreal textHeight = lines.size() * spacing;
        qreal top = inner.top();
        if (memo.verticalAlignment == VerticalAlignment::Center)
            top = inner.top() + (inner.height() - textHeight) / 2;
        else if (memo.verticalAlignment == VerticalAlignment::Bottom)
            top = inner.bottom() - textHeight;

        item.lines.reserve(lines.size());
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const auto &line = lines.at(i);
            qreal left = inner.left();
            if (memo.horizontalAlignment == HorizontalAlignment::Center)
                left = inner.left() + (inner.width() - line.widthMm) / 2;
            else if (memo.horizontalAlignment == HorizontalAlignment::Right)
                left = inner.right() - line.widthMm;
            // The origin is on the baseline, hence the ascent added to the line's top.
            item.lines.append(
                { line.text, QPointF(left, top + i * spacing + metrics.ascentMm), line.widthMm });
        }
    }

    // One instance of `band` at the current data, at the origin; returns its height.
    LayoutBand instance(const ReportBand &band, int row)
    {
        // The steps below depend on their order: memos grow to their text, rows level out, objects
        // shift, the band takes its height from the result, and only then are lines placed in the
        // final boxes.
        LayoutBand result;
        result.band = &band;
        result.row = row;

        struct Pending {
            const ReportObject *object;
            LayoutItem item;
            QList<TextMeasurer::Line> lines;
            // Set when the box has been stretched or moved from its design; only such boxes can
            // make the band taller.
            bool grown = false;
        };
        std::vector<Pending> pending;
        pending.reserve(band.objects().size());
        for (const auto &object : band.objects()) {
            Pending entry { object.get(), { object.get(), object->geometry, {}, {} }, {}, false };
            if (object->kind() == ObjectKind::Memo) {
                const auto &memo = static_cast<const MemoObject &>(*object);
                PreparedMemo &prep = prepared(&memo);
                entry.lines = memoLines(memo, prep);
                if (memo.stretch != StretchMode::Fixed) {
                    // Three lines of 4 mm with 0.2 mm of padding above and below need 12.4 mm. A 5
                    // mm box grows to that; a taller one keeps its height, as boxes never shrink
                    // here.
                    const qreal needed = entry.lines.size() * prep.metrics->lineSpacingMm
                        + memo.padding.top() + memo.padding.bottom();
                    if (needed > entry.item.rect.height() + Tolerance) {
                        entry.item.rect.setHeight(needed);
                        entry.grown = true;
                    }
                }
            } else if (object->kind() == ObjectKind::Picture) {
                const auto image = pictureImage(static_cast<const PictureObject &>(*object));
                // A picture without an image drops out entirely: it neither pushes objects below
                // it nor counts towards the designed bottom.
                if (!image)
                    continue;
                entry.item.image = *image;
            }
            pending.push_back(std::move(entry));
        }

        // A row of cells takes the height of its tallest.
        for (auto &entry : pending) {
            if (entry.object->kind() != ObjectKind::Memo
                || static_cast<const MemoObject &>(*entry.object).stretch != StretchMode::RowHeight)
                continue;
            for (const auto &other : pending) {
                // Rows are recognised by the designed geometry, since the current heights already
                // differ. Heights are only raised, so updating in place still gives each cell the
                // row's maximum: cells of 5, 12.4 and 5 mm all end at 12.4.
                const QRectF &designed = other.object->geometry;
                if (other.object->kind() != ObjectKind::Memo
                    || static_cast<const MemoObject &>(*other.object).stretch
                        != StretchMode::RowHeight
                    || qAbs(designed.top() - entry.object->geometry.top()) > Tolerance
                    || qAbs(designed.height() - entry.object->geometry.height()) > Tolerance)
                    continue;
                if (other.item.rect.height() > entry.item.rect.height() + Tolerance) {
                    entry.item.rect.setHeight(other.item.rect.height());
                    entry.grown = true;
                }
            }
        }

        // Shift objects that something above has grown into, top to bottom.
        std::vector<Pending *> byTop;
        // These pointers go into `pending`, which must not gain or lose entries from here on.
        for (auto &entry : pending)
            byTop.push_back(&entry);
        // Sorting by designed top means that whatever can push an object is already in its final
        // place when that object's turn comes.
        std::stable_sort(byTop.begin(), byTop.end(), [](const Pending *a, const Pending *b) {
            return a->object->geometry.top() < b->object->geometry.top();
        });
        for (size_t i = 0; i < byTop.size(); ++i) {
            Pending &current = *byTop[i];
            if (current.object->shift != ShiftMode::WhenOverlapped)
                continue;
            // Moving down can bring the object into another grown box already passed over, so the
            // scan repeats until nothing moves. It ends because each move goes strictly down to
            // the bottom of one of finitely many settled boxes.
            for (bool moved = true; moved;) {
                moved = false;
                for (size_t j = 0; j < i; ++j) {
                    const Pending &above = *byTop[j];
                    const QRectF &designed = above.object->geometry;
                    // Objects that overlap by design, such as text over a background shape, do not
                    // push each other. Otherwise, with a memo grown from 5 to 12.4 mm, an object
                    // designed at 6 moves to 12.4, while one designed at 15 stays.
                    if (designed.bottom() > current.object->geometry.top() + Tolerance
                        || !overlapHorizontally(above.item.rect, current.item.rect)
                        || above.item.rect.bottom() <= current.item.rect.top() + Tolerance)
                        continue;
                    current.item.rect.moveTop(above.item.rect.bottom());
                    current.grown = true;
                    moved = true;
                }
            }
        }

        // A band that grows keeps the room its design leaves below its lowest object.
        qreal designedBottom = 0;
        for (const auto &entry : pending)
            designedBottom = std::max(designedBottom, entry.object->geometry.bottom());
        // A 10 mm band whose lowest object ends at 8 keeps 2 mm free: if a memo grows to 12.4, the
        // band becomes 14.4 mm high. Objects reaching past the band's edge leave no room to keep.
        const qreal roomBelow = std::max<qreal>(0, band.heightMm - designedBottom);
        qreal height = band.heightMm;
        for (const auto &entry : pending) {
            if (entry.grown)
                height = std::max(height, entry.item.rect.bottom() + roomBelow);
        }
        result.rect = QRectF(0, 0, report.contentRectMm().width(), height);

        result.items.reserve(qsizetype(pending.size()));
        for (auto &entry : pending) {
            LayoutItem &item = entry.item;
            if (entry.object->kind() == ObjectKind::Memo) {
                const auto &memo = static_cast<const MemoObject &>(*entry.object);
                // Has to wait for the band's final height. Only the bottom edge moves, so a
                // shifted memo keeps its top.
                if (memo.stretch == StretchMode::MaxHeight)
                    item.rect.setBottom(std::max(item.rect.bottom(), height));
                placeLines(item, memo, *prepared(&memo).metrics, std::move(entry.lines));
            } else if (entry.object->kind() == ObjectKind::Picture) {
                // From here the item's rectangle is the image's own area, no longer the designed
                // box.
                item.rect = fitCentred(item.image.size(), item.rect);
            }
            result.items.append(std::move(item));
        }
        return result;
    }

    // Expects a band still at the origin, as instance() returns it; one already moved would be
    // offset twice.
    void place(LayoutPage &page, LayoutBand band, qreal top)
    {
        translate(band, QPointF(report.contentRectMm().left(), top));
        page.bands.append(std::move(band));
    }
};

ReportLayouter::ReportLayouter(const Report &report, const LayoutOptions &options)
    : d(std::make_unique<Private>(report, options))
{
    // Goes kind by kind, so all master bands run before the first footer, whatever order the
    // report lists them in.
    for (BandKind kind : { BandKind::MasterData, BandKind::Footer, BandKind::ReportSummary }) {
        for (const ReportBand *band : report.bands(kind)) {
            // Checked up front, so that masterSource can be used without a null test while pages
            // are made.
            if (kind == BandKind::MasterData && !report.dataSource(band->dataSet)) {
                throw Exception(
                    QStringLiteral("La banda «%1» del informe recorre el conjunto de datos «%2», "
                                   "que el informe no tiene.")
                        .arg(band->name, band->dataSet));
            }
            d->body.append(band);
        }
    }
}

ReportLayouter::~ReportLayouter() = default;

// Already true once the last page has been returned, without a further nextPage call. Before the
// first call it is false, even for a report without body bands, which still gets one page.
bool ReportLayouter::atEnd() const
{
    return d->finished;
}

int ReportLayouter::count(const ReportBand *masterBand) const
{
    return d->counts.value(masterBand);
}

bool ReportLayouter::nextPage(LayoutPage &page)
{
    if (d->finished)
        return false;
    // Must come before any band is built, as PAGE# is resolved inside instance().
    ++d->pageNumber;
    page = LayoutPage();
    page.number = d->pageNumber;
    page.sizeMm = d->report.pageSizeMm();

    const QRectF content = d->report.contentRectMm();
    qreal top = content.top();
    qreal bottom = content.bottom();

    // The page footer goes first so that the body knows where to stop.
    QList<LayoutBand> footers;
    const auto pageFooters = d->report.bands(BandKind::PageFooter);
    // Stacked upwards from the bottom margin, last band first; prepending restores top-to-bottom
    // order. Their expressions are resolved before this page's body, so a COUNT here stands at the
    // total of the pages before.
    for (auto it = pageFooters.rbegin(); it != pageFooters.rend(); ++it) {
        LayoutBand band = d->instance(**it, -1);
        bottom -= band.rect.height();
        translate(band, QPointF(content.left(), bottom));
        footers.prepend(std::move(band));
    }

    for (BandKind kind : { BandKind::PageHeader, BandKind::ColumnHeader }) {
        for (const ReportBand *band : d->report.bands(kind)) {
            LayoutBand instance = d->instance(*band, -1);
            const qreal height = instance.rect.height();
            d->place(page, std::move(instance), top);
            top += height;
        }
    }

    // Rows that go on from the page before are headed again.
    if (d->step < d->body.size() && d->masterStarted) {
        const ReportBand *band = d->body.at(d->step);
        const ReportBand *heading
            = band->repeatedHeading.isEmpty() ? nullptr : d->report.findBand(band->repeatedHeading);
        if (heading && !d->masterSource(band)->eof()) {
            LayoutBand instance = d->instance(*heading, -1);
            const qreal height = instance.rect.height();
            d->place(page, std::move(instance), top);
            top += height;
        }
    }

    // Page headers and a repeated heading do not set this. The first body band is therefore placed
    // whatever its height, so each page makes progress and the report ends.
    bool placedBody = false;
    while (d->step < d->body.size()) {
        const ReportBand *band = d->body.at(d->step);
        ReportDataSource *source = nullptr;
        if (band->kind() == BandKind::MasterData) {
            source = d->masterSource(band);
            if (!d->masterStarted) {
                // Rewinds once per master band, so two bands can walk the same dataset one after
                // the other.
                source->first();
                d->masterStarted = true;
            }
            if (source->eof()) {
                ++d->step;
                d->masterStarted = false;
                continue;
            }
        }
        // The count before this row is placed is also its 0-based row number.
        LayoutBand instance = d->instance(*band, source ? d->counts.value(band) : -1);
        const qreal height = instance.rect.height();
        // A heading is not left at the foot of a page without its first row.
        qreal keptWith = 0;
        if (d->step + 1 < d->body.size()) {
            const ReportBand *following = d->body.at(d->step + 1);
            // With 15 mm left, a 12 mm heading whose row is designed 6 mm high needs 18 and moves
            // to the next page. The row's designed height is used, as its real one is unknown
            // until its data is current.
            if (!following->repeatedHeading.isEmpty() && following->repeatedHeading == band->name
                && (!source || d->counts.value(band) == 0))
                keptWith = following->heightMm;
        }
        // The dataset and the count have not moved yet, so the dropped instance is built again
        // from the same row on the next page, with that page's number. Its expressions are
        // resolved a second time, including calls to the value handler.
        if (placedBody && top + height + keptWith > bottom + Tolerance)
            break;
        d->place(page, std::move(instance), top);
        top += height;
        placedBody = true;
        if (source) {
            // Both happen only after placing; moving them earlier would lose or miscount a row
            // that is put off to the next page.
            ++d->counts[band];
            source->next();
        } else {
            ++d->step;
        }
    }
    // Empty master bands at the end are stepped over in the same loop, so they do not cause a
    // further page without body.
    d->finished = d->step >= d->body.size();

    page.bands += footers;
    return true;
}

std::optional<QList<LayoutPage>> layoutReport(
    const Report &report, const LayoutOptions &options, const ReportProgress &progress)
{
    ReportLayouter layouter(report, options);
    QList<LayoutPage> pages;
    LayoutPage page;
    while (layouter.nextPage(page)) {
        // `page` can be moved from because nextPage starts by assigning it a fresh LayoutPage.
        pages.append(std::move(page));
        // Asked after the last page too: a refusal there still discards the whole result.
        if (progress && !progress(int(pages.size())))
            return std::nullopt;
    }
    return pages;
}
