#pragma once

#include "UpgradeProgress.h"

#include <QPointer>
#include <QProgressDialog>

class QWidget;

// The screen's progress while the first opening brings its database up to date: a progress
// dialog PrgPuestaAlDia over `parent` from the first batch of the history's baseline to the
// last, without a way to cancel (the opening holds the schema's lock until it ends). While it
// lives it is the process's progress; the one before it (the shell's terminal) is told as well.
class UpgradeProgressDialog : public UpgradeProgress {
public:
    explicit UpgradeProgressDialog(QWidget *parent);
    ~UpgradeProgressDialog() override;
    UpgradeProgressDialog(const UpgradeProgressDialog &) = delete;
    UpgradeProgressDialog &operator=(const UpgradeProgressDialog &) = delete;

    void baselineWritten(qint64 done, qint64 total) override;

private:
    QPointer<QWidget> m_parent;
    QPointer<QProgressDialog> m_dialog;
    UpgradeProgressScope m_scope;
};
