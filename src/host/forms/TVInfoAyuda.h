#pragma once

#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <QWidget>

#include "DataSet.h"
class QLabel;

// Turns field labels into links to the suite's master programs. A click on a linked label
// starts its program, without a shell, with the current record's key as its one argument,
// written NAME=VALUE: the key field's name and the value it holds in DataSet's current record.
// Program paths are taken inside the programs folder (programPath()): a label gets a link only
// when its program is there as an executable file. Any other label given a path stays plain,
// with a tooltip saying which program is missing and why (no folder configured, a path leaving
// the folder, no such file, a file that cannot run). The program receives the process's
// environment without its passwords.
//
// A label's key field is the field of the data-aware control it is the buddy of, unless
// CrearLlavesInformacion gave it one: then the program knows the value as the key field and the
// value comes from the second key field (the counter-account label passes its cod_ctrp to the
// accounts program as cod_cuen). Without a key field, or without a current record, the program
// starts without arguments. A program that cannot be started is reported with its path.
//
// The component shows nothing itself: it stays hidden wherever it is placed.
class TVInfoAyuda : public QWidget {
    Q_OBJECT
public:
    explicit TVInfoAyuda(QWidget *parent = nullptr);
    ~TVInfoAyuda() override;

    DataSet *dataSet() const { return m_dataSet; }
    void setDataSet(DataSet *dataSet) { m_dataSet = dataSet; }

    // Label i, for i from 0 to `lastIndex` (and within `labels`), links to the program path
    // paths[i]. Labels past the end of `paths`, or given an empty path or one whose program
    // cannot run (see above), have no link; so have the labels linked before and not named now,
    // which get their own tooltips back.
    void AsignarEventosMouseDown(
        const QList<QLabel *> &labels, int lastIndex, const QVariantList &paths);
    // Gives `label` its key pair (see above).
    void CrearLlavesInformacion(const QString &key, const QString &secondKey, QLabel *label);

    // The program path `label` links to, as it was given; empty when it has none.
    QString programa(const QLabel *label) const;
    // The arguments a click on `label` passes now.
    QStringList argumentos(const QLabel *label) const;
    // What a click on a linked label does; errors propagate.
    void abrirPrograma(QLabel *label);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Keys {
        QString key;
        QString secondKey;
    };
    void unlink(QLabel *label);

    QPointer<DataSet> m_dataSet;
    QHash<QLabel *, QString> m_paths;
    QHash<const QLabel *, Keys> m_keys;
    QHash<QLabel *, QString> m_plainStyle;
    QHash<QLabel *, QString> m_plainToolTip; // of every label given a path

    QHash<QLabel *, QMetaObject::Connection> m_watched;
};
