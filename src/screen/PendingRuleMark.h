#pragma once

#include <QLabel>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <functional>

class AppServer;
class DataSet;

// Beside the rules in force, what waits for them: the company's approval setting, the date the
// next writes take effect from, and the proposed change of the current rule (each one that
// touches it, as the pending changes list it), under the name LblCambioPendiente. Hidden while
// there is nothing of the kind to say. After a write of the rules that became a proposal, the
// rules are read again, so that the grid shows them as they are in force.
class PendingRuleMark : public QLabel {
    Q_OBJECT
public:
    // `server` answers the calls, `rules` is the screen's dataset of rules; neither owned.
    // `company` says which company the screen shows.
    PendingRuleMark(
        AppServer *server, DataSet *rules, std::function<int()> company, QWidget *parent = nullptr);

    // Whether `server` answers what the mark asks (the module's application server does; a
    // server of another program may not).
    static bool offeredBy(AppServer *server);

    // Reads the setting and the pending changes again. Raises what the server raises.
    void reload();
    // Whether the rule under the dataset's cursor has a pending change.
    bool currentIsPending() const;

private:
    void showCurrent();
    void afterWrite();
    QString currentKey() const;

    AppServer *m_server;
    DataSet *m_rules;
    std::function<int()> m_company;
    bool m_approval = false;
    QList<QVariantMap> m_pending;
    quint64 m_proposals = 0;
    bool m_reading = false;
};
