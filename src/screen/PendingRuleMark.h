#pragma once

#include <QColor>
#include <QLabel>
#include <QList>
#include <QSet>
#include <QString>
#include <QVariantMap>

#include <functional>

class AppServer;
class DataSet;
class TDBGrid;

// Beside the rules in force, what waits for them: the company's approval setting, the date the
// next writes take effect from, and the proposed change of the current rule (each one that
// touches it, as the pending changes list it), under the name LblCambioPendiente. Hidden while
// there is nothing of the kind to say. The grid's rows of rules with a pending change are drawn
// in a colour of their own. After a write of the rules that became a proposal, the rules are
// read again, so that the grid shows them as they are in force.
class PendingRuleMark : public QLabel {
    Q_OBJECT
public:
    // `server` answers the calls, `rules` is the screen's dataset of rules; neither owned.
    // `company` says which company the screen shows.
    // `grid`, when given, shows `rules`; not owned.
    PendingRuleMark(AppServer *server, DataSet *rules, std::function<int()> company,
        TDBGrid *grid = nullptr, QWidget *parent = nullptr);

    // The colour of a rule's row with a pending change.
    static QColor rowColor() { return QColor(255, 224, 178); }

    // Whether `server` answers what the mark asks (the module's application server does; a
    // server of another program may not).
    static bool offeredBy(AppServer *server);

    // Reads the setting and the pending changes again. Raises what the server raises.
    void reload();
    // Whether the rule under the dataset's cursor has a pending change; whether the rule of
    // `row` (as the grid counts the dataset's rows) has.
    bool currentIsPending() const;
    bool rowIsPending(int row) const { return m_keys.contains(keyAt(row)); }

private:
    void showCurrent();
    void afterWrite();
    QString currentKey() const;
    QString keyAt(int row) const;

    AppServer *m_server;
    DataSet *m_rules;
    std::function<int()> m_company;
    bool m_approval = false;
    QList<QVariantMap> m_pending;
    QSet<QString> m_keys; // of every pending change
    quint64 m_proposals = 0;
    bool m_reading = false;
    TDBGrid *m_grid = nullptr;
};
