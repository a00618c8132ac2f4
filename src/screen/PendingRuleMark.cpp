/*
 * Keeps a label and the grid's row colours in step with what waits for the rules. reload() fetches
 * the approval setting and the pending changes and gathers their rule keys; cursor and layout
 * changes redraw the label from that copy, asking the server for the date alone. A rule is matched
 * by a text key that must be spelled as in the server's "clave". After a write, a count kept by
 * the server tells whether it became a proposal.
 */
#include "PendingRuleMark.h"

#include "AppServer.h"
#include "DataSet.h"
#include "Exceptions.h"
#include "Field.h"
#include "PendingTerms.h"
#include "TDBGrid.h"

#include <QMetaMethod>
#include <QTimer>

PendingRuleMark::PendingRuleMark(
    AppServer *server, DataSet *rules, std::function<int()> company, TDBGrid *grid, QWidget *parent)
    : QLabel(parent)
    , m_server(server)
    , m_rules(rules)
    , m_company(std::move(company))
{
    setObjectName(QStringLiteral("LblCambioPendiente"));
    setWordWrap(true);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::StyledPanel);
    hide();
    QVariantList none;
    // The count so far is the baseline afterWrite() compares with. The pending changes are not
    // read here: until reload() runs, no row is marked.
    m_proposals = m_server->call(QStringLiteral("PropuestasEscritas"), none).toULongLong();
    // The function reads m_keys when the grid calls it, not as they are now; with no keys it
    // answers without building one for the row.
    if (grid)
        grid->setMarkedRows(
            [this](int row) { return !m_keys.isEmpty() && m_keys.contains(keyAt(row)); },
            rowColor());
    m_grid = grid;
    connect(m_rules, &DataSet::currentRowChanged, this, &PendingRuleMark::showCurrent);
    connect(m_rules, &DataSet::layoutChanged, this, &PendingRuleMark::showCurrent);
    // The post's state change comes before its write: what it became is asked once it is done.
    connect(m_rules, &DataSet::stateChanged, this, [this] {
        if (m_rules->state() == DataSet::State::Browse)
            QTimer::singleShot(0, this, &PendingRuleMark::afterWrite);
    });
}

bool PendingRuleMark::offeredBy(AppServer *server)
{
    if (!server)
        return false;
    // The methods are looked up by name, inherited ones included and without regard to case;
    // parameters are not compared, and one missing name is enough for false.
    const QMetaObject *methods = server->metaObject();
    for (const char *name :
        { "AprobacionCambios", "CambiosPendientes", "VigenciaCambios", "PropuestasEscritas" }) {
        bool found = false;
        for (int i = 0; i < methods->methodCount() && !found; ++i)
            found = methods->method(i).name().compare(name, Qt::CaseInsensitive) == 0;
        if (!found)
            return false;
    }
    return true;
}

void PendingRuleMark::reload()
{
    QVariantList company { m_company() };
    m_approval = m_server->call(QStringLiteral("AprobacionCambios"), company).toBool();
    company = { m_company() };
    m_pending.clear();
    m_keys.clear();
    for (const QVariant &item :
        m_server->call(QStringLiteral("CambiosPendientes"), company).toList()) {
        m_pending << item.toMap();
        for (const QString &key :
            m_pending.constLast().value(QStringLiteral("clave")).toStringList())
            m_keys.insert(key);
    }
    if (m_grid)
        m_grid->remarkRows();
    showCurrent();
}

QString PendingRuleMark::currentKey() const
{
    if (!m_rules->isActive() || m_rules->isEmpty())
        return {};
    // For example, tip_conc "D " with 5 and 12 gives D/5/12. keyAt() has to build the same text
    // for the same rule.
    return QStringLiteral("%1/%2/%3")
        .arg(m_rules->fieldByName(QStringLiteral("tip_conc"))->asString().trimmed())
        .arg(m_rules->fieldByName(QStringLiteral("cod_conc"))->asInteger())
        .arg(m_rules->fieldByName(QStringLiteral("cod_gast"))->asInteger());
}

QString PendingRuleMark::keyAt(int row) const
{
    if (!m_rules->isActive() || row < 0 || row >= m_rules->recordCount())
        return {};
    const auto value = [this, row](const char *name) {
        return m_rules->valueAt(row, m_rules->fieldByName(QString::fromLatin1(name))->index());
    };
    return QStringLiteral("%1/%2/%3")
        .arg(value("tip_conc").toString().trimmed())
        .arg(value("cod_conc").toInt())
        .arg(value("cod_gast").toInt());
}

bool PendingRuleMark::currentIsPending() const
{
    const QString key = currentKey();
    for (const QVariantMap &change : m_pending)
        if (change.value(QStringLiteral("clave")).toStringList().contains(key))
            return true;
    return false;
}

void PendingRuleMark::showCurrent()
{
    // The refresh in afterWrite() can set off the dataset's signals; they are ignored, since the
    // reload() that follows redraws the label from the new list.
    if (m_reading)
        return;
    QStringList lines;
    if (m_approval)
        lines << PendingTerms::approvalLabel(true);
    // The date is asked for at each call, as nothing here is told when it changes.
    QVariantList none;
    const QVariant date = m_server->call(QStringLiteral("VigenciaCambios"), none);
    if (!date.isNull())
        lines << QStringLiteral("Los cambios que se graben ahora rigen desde el %1.")
                     .arg(date.toDate().toString(QStringLiteral("yyyy-MM-dd")));
    const QString key = currentKey();
    for (const QVariantMap &change : std::as_const(m_pending))
        if (!key.isEmpty() && change.value(QStringLiteral("clave")).toStringList().contains(key))
            lines << PendingTerms::pendingMark.toString() + QStringLiteral(" — ")
                    + change.value(QStringLiteral("texto")).toString().trimmed();
    setText(lines.join(u'\n'));
    setVisible(!lines.isEmpty());
}

void PendingRuleMark::afterWrite()
{
    QVariantList none;
    const quint64 proposals
        = m_server->call(QStringLiteral("PropuestasEscritas"), none).toULongLong();
    // With a baseline of 4, a write that became a proposal makes 5 and goes on; a plain write
    // leaves 4 and stops. If a new edit has begun meanwhile, the baseline stays at 4, so the next
    // return to Browse still sees the difference.
    if (proposals == m_proposals || m_rules->state() != DataSet::State::Browse)
        return;
    m_proposals = proposals;
    try {
        // The dataset took the change as written; the rules in force are as they were.
        m_reading = true;
        m_rules->refresh();
        m_reading = false;
        reload();
    } catch (const Exception &) {
        // Without this reset showCurrent() would return at once from then on, and the label would
        // no longer follow the cursor.
        m_reading = false;
    }
}
