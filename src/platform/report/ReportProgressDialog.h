#pragma once

#include "ReportLayout.h"

#include <QElapsedTimer>
#include <QString>

#include <memory>

class QProgressDialog;
class QWidget;

// Progress of a long report: a cancellable dialog when the process has widgets, nothing at all
// when it runs headless (the callback then never stops the report and never waits). The dialog
// appears only when preparing takes more than half a second.
class ReportProgressDialog {
public:
    explicit ReportProgressDialog(
        QWidget *parent = nullptr, const QString &label = QStringLiteral("Preparando el informe…"));
    ~ReportProgressDialog();

    ReportProgress callback();
    bool wasCancelled() const;

private:
    bool update(int pagesDone);

    std::unique_ptr<QProgressDialog> m_dialog;
    QString m_label;
    QElapsedTimer m_clock;
};
