#pragma once

#include "WriteLockWait.h"

#include <QPointer>
#include <QProgressDialog>
#include <QString>

class QWidget;

// The screen's wait for another program that writes the database: a progress dialog
// PrgEsperaEscritura with a busy bar, saying who it waits for, over the window the user works
// in; the write is tried again meanwhile, and Cancelar gives up.
class WriteLockProgress : public WriteLockWait {
public:
    // `description` names the database ("el archivo ..."); `parent` is the window shown over
    // when no modal dialog is up.
    WriteLockProgress(QWidget *parent, QString description);
    ~WriteLockProgress() override;
    WriteLockProgress(const WriteLockProgress &) = delete;
    WriteLockProgress &operator=(const WriteLockProgress &) = delete;

    bool keepWaiting(std::chrono::milliseconds waited) override;
    void finished() override;

private:
    QPointer<QWidget> m_parent;
    QString m_description;
    QPointer<QProgressDialog> m_dialog;
};
